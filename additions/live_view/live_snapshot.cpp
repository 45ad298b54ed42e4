#include "additions/live_view/live_snapshot.h"

#include <algorithm>
#include <array>
#include <mutex>

#include "board/Unit1.h"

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

web::RaceSnapshot live_snapshot(TForm1& board, bool armed, const RacerNames& names) {
    web::RaceSnapshot snapshot;
    const int32_t count = std::clamp(board.race.racer_count.load(), 0, engine::keyed_racers);
    std::array<bool, engine::racer_slots + 1> closed{};
    {
        std::lock_guard lock(board.race.racers_lock);
        for (int32_t k = 1; k <= count; ++k) closed[k] = board.race.racers[k].closed;
    }
    snapshot.state = live_state_name(static_cast<int>(board.race.race_state.load()), armed);
    snapshot.clock =
        (board.LCDLabel31->text() + QLatin1Char(':') + board.LCDLabel32->text()).toStdString();
    snapshot.finished = !board.Label3->isHidden();
    if (snapshot.finished) snapshot.clock = web::clock_text(board.race.race_duration_ms.load());
    snapshot.fastest = board.LCDLabel2->text().toInt();
    snapshot.class_text = board.race.settings.class_text;
    snapshot.heat_text = board.race.settings.heat_text;
    snapshot.group_text = board.race.settings.group_text;
    snapshot.racers.reserve(static_cast<std::size_t>(count));
    for (int32_t k = 1; k <= count; ++k) {
        const TForm1::RacerPanel& panel = board.panels[k];
        web::RacerView racer;
        racer.number = k;
        if (names) racer.name = names(k);
        racer.laps = panel.lap_counter->text().toInt();
        racer.best_lap = panel.upper_time->text().toStdString();
        racer.last_lap = panel.lower_time->text().toStdString();
        racer.place = panel.place->text().toInt();
        racer.closed = closed[k];
        snapshot.racers.push_back(std::move(racer));
    }
    return snapshot;
}

}  // namespace board
