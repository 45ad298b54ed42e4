/*
 * Flattens the board's model, the race's settings and the names callback into one value for the
 * web side, with the race state reduced to a word.
 */
#include "additions/live_view/live_snapshot.h"

#include <algorithm>

#include "board/board_face.h"

namespace board {

std::string live_state_name(int state, bool armed) {
    // Armed outranks the race state: a finished race with newly accepted parameters reads "armed",
    // not "finished".
    if (armed) return "armed";
    switch (static_cast<engine::RaceState>(state)) {
        case engine::RaceState::race_started:
            return "running";
        case engine::RaceState::race_stopped:
            return "stopped";
        case engine::RaceState::race_finished:
            return "finished";
        case engine::RaceState::race_finished_confirmed:
            return "confirmed";
        // Both aborted states, like a number no case matches, fall through to "idle".
        case engine::RaceState::race_aborted:
        case engine::RaceState::preparation_aborted:
            break;
    }
    return "idle";
}

web::RaceSnapshot live_snapshot(board::BoardFace& board, bool armed, const RacerNames& names) {
    const BoardModel& shown = board.model();
    web::RaceSnapshot snapshot;
    // Bounds the index into the panels below: a negative count gives no racers, one above
    // keyed_racers is cut to it.
    const int32_t count = std::clamp(shown.racer_count, 0, engine::keyed_racers);
    snapshot.state = live_state_name(static_cast<int>(shown.state), armed);
    snapshot.clock = shown.clock_text();
    snapshot.finished = shown.finish;
    // Must follow the assignment from clock_text(), which it replaces with the race's stored
    // duration.
    if (snapshot.finished)
        snapshot.clock = web::clock_text(board.race_data().race_duration_ms.load());
    snapshot.fastest = shown.fastest;
    snapshot.class_text = board.race_data().settings.class_text;
    snapshot.heat_text = board.race_data().settings.heat_text;
    snapshot.group_text = board.race_data().settings.group_text;
    snapshot.racers.reserve(static_cast<std::size_t>(count));
    // Racers count from 1, so number 3 lands at racers[2].
    for (int32_t k = 1; k <= count; ++k) {
        const PanelModel& panel = shown.panels[k];
        web::RacerView racer;
        racer.number = k;
        // Calling an empty std::function throws, so without a callback the name keeps its default.
        if (names) racer.name = names(k);
        racer.laps = panel.laps;
        racer.best_lap = panel.best_lap;
        racer.last_lap = panel.last_lap;
        racer.place = panel.place;
        racer.closed = panel.closed;
        snapshot.racers.push_back(std::move(racer));
    }
    return snapshot;
}

}  // namespace board
