#pragma once

#include "engine/race_data.h"

namespace engine {

// The record and state halves of the race transitions; the scoreboard's
// methods of the same names add the buttons and the display.

// start_event, once the dialog was accepted: takes over the settings.
void arm_race(RaceData& race, const RaceSettings& settings);
// start_race: new start moment, opens racers 1..racer_count, then race_started,
// then wakes the clock worker.
void start_race_data(RaceData& race);
// stop_race: stop moment, then race_stopped.
void stop_race_data(RaceData& race);
// cancel_all: preparation_aborted.
void cancel_race_data(RaceData& race);
// finish_race: only in race_started once the race time is up; true when it took effect.
bool finish_race_data(RaceData& race);
// confirm_finish: race_finished_confirmed; a crossing accepted before and not
// yet counted is counted now, every racer is marked for its final display and
// closed, then both workers are woken.
void confirm_race_data(RaceData& race);

}  // namespace engine
