#include "additions/live_view/live_snapshot.h"

#include <algorithm>
#include <array>
#include <mutex>

#include "board/board_face.h"

namespace board {

std::string live_state_name(int state, bool armed) {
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
        case engine::RaceState::race_aborted:
        case engine::RaceState::preparation_aborted:
            break;
    }
    return "idle";
}

web::RaceSnapshot live_snapshot(board::BoardFace& board, bool armed, const RacerNames& names) {
    web::RaceSnapshot snapshot;
    const int32_t count = std::clamp(board.race_data().racer_count.load(), 0, engine::keyed_racers);
    std::array<bool, engine::racer_slots + 1> closed{};
    {
        std::lock_guard lock(board.race_data().racers_lock);
        for (int32_t k = 1; k <= count; ++k) closed[k] = board.race_data().racers[k].closed;
    }
    snapshot.state = live_state_name(static_cast<int>(board.race_data().race_state.load()), armed);
    snapshot.clock = board.clock_text().toStdString();
    snapshot.finished = board.finish_shown();
    if (snapshot.finished)
        snapshot.clock = web::clock_text(board.race_data().race_duration_ms.load());
    snapshot.fastest = board.fastest_shown();
    snapshot.class_text = board.race_data().settings.class_text;
    snapshot.heat_text = board.race_data().settings.heat_text;
    snapshot.group_text = board.race_data().settings.group_text;
    snapshot.racers.reserve(static_cast<std::size_t>(count));
    for (int32_t k = 1; k <= count; ++k) {
        const PanelView panel = board.panel(k);
        web::RacerView racer;
        racer.number = k;
        if (names) racer.name = names(k);
        racer.laps = panel.laps;
        racer.best_lap = panel.best_lap.toStdString();
        racer.last_lap = panel.last_lap.toStdString();
        racer.place = panel.place;
        racer.closed = closed[k];
        snapshot.racers.push_back(std::move(racer));
    }
    return snapshot;
}

}  // namespace board
