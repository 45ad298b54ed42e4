#pragma once

#include <cstdint>

#include "engine/race_data.h"

namespace engine {

// A reported crossing of racer k, on the UI thread: applies the acceptance
// rules, stamps it and wakes the lap worker. Allocates and formats nothing.
// True where the crossing was accepted.
bool register_pass(RaceData& race, int32_t k);

// A crossing of racer k that a counting station stamped at `moment_ms` (the race's clock) and
// reported later, on the UI thread: the key's rules, with the shortest lap measured from the
// racer's last crossing, counted or still waiting. A moment before that crossing or before the
// start is refused, one ahead of the clock is taken as now, and one before the stop or the
// finish is a lap of the running race rather than the racer's closing crossing.
bool register_pass_at(RaceData& race, int32_t k, int32_t moment_ms);

// Told of each fresh press of a racer's key (not its auto-repeats nor its release), on the UI
// thread, right after the crossing was judged. It runs on the key path: it must neither block
// nor allocate.
class KeySink {
  public:
    virtual void key_pressed(int32_t racer, bool accepted) noexcept = 0;

  protected:
    ~KeySink() = default;
};
void bind_key_sink(KeySink* sink);

// register_pass for a fresh press, told to the bound key sink, if any.
bool press_pass(RaceData& race, int32_t k);

// Takes the fresh presses of the boats counting stations merge (RaceData::merged_boats), on the
// UI thread, stamped when pressed; true when the merge took the report. Their auto-repeats and
// releases count nowhere: a station's report is one press.
class StationKeys {
  public:
    virtual bool station_key(int32_t racer, int32_t moment_ms) noexcept = 0;

  protected:
    ~StationKeys() = default;
};
void bind_station_keys(StationKeys* keys);

// While the question whether to restore a race is open, the F-keys still report crossings of
// that race: they are kept with their moments. On release each is taken as if the race had
// been running at its moment and counted at once, so none merges with the next; on drop they
// are forgotten. Either ends the holding. The UI thread.
void hold_crossings(RaceData& race);
void release_held_crossings(RaceData& race);
void drop_held_crossings(RaceData& race);

// The keyboard hook procedure: F1..F12 register racers 1..12 of the race
// bound below. F-keys are consumed (non-zero result); other keys go on.
intptr_t keyboard_hook(int32_t code, uintptr_t key, intptr_t flags);
void bind_keyboard_race(RaceData* race);

}  // namespace engine
