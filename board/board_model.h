#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "engine/race_data.h"
#include "engine/standings.h"

namespace board {

// What one racer's panel shows: its texts as they stand on the board, and as numbers.
struct PanelModel {
    std::string laps_text = "000";
    std::string best_lap = "00,00";  // the upper time
    std::string last_lap = "00,00";  // the lower time
    std::string place_text = "00";
    int32_t laps = 0;
    int32_t place = 0;
    bool closed = false;  // the racer has made the closing crossing
    bool operator==(const PanelModel&) const = default;
};

// What the board shows, kept as data by the form at the very places it puts up its labels (the
// labels are drawn from it), so that what follows the race reads this, never a widget, and a
// change of the board's look cannot change what they see. UI thread only.
struct BoardModel {
    std::array<PanelModel, engine::racer_slots + 1> panels{};  // [1..15]
    std::string minutes = "00";
    std::string seconds = "00";
    bool finish = false;  // the finish label is up
    std::string fastest_text = "00";
    int32_t fastest = 0;  // the fastest racer's number, 0 where none is shown
    engine::RaceState state = engine::RaceState::race_aborted;
    bool armed = false;  // parameters accepted, the race not yet started
    int32_t racer_count = 0;

    std::string clock_text() const { return minutes + ':' + seconds; }
    bool operator==(const BoardModel&) const = default;
};

// The number a board text shows ("007" is 7), 0 where it shows none.
int32_t shown_number(const std::string& text);

// The model's halves of the form's display operations.
void show_racer(BoardModel& model, int32_t racer_no, const std::string& laps_text,
                const std::string& best_text, const std::string& last_text);
void show_places(BoardModel& model, const engine::PlaceTexts& place_texts);
void show_clock(BoardModel& model, const std::string& minutes_text,
                const std::string& seconds_text);
// The panels, places, fastest racer and clock as a cleared board shows them; the finish label,
// the race state and what is closed are the transitions'.
void reset_shown(BoardModel& model);
// Where the race stands and which racers are closed, read from the records under their lock.
void take_race_state(BoardModel& model, engine::RaceData& race, bool armed);
// Racer k's close, under the records' lock.
void take_closed(BoardModel& model, engine::RaceData& race, int32_t racer_no);

}  // namespace board
