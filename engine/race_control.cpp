#include "engine/race_control.h"

#include <algorithm>

#include "engine/update_thread.h"

namespace engine {

void arm_race(RaceData& race, const RaceSettings& settings) {
    race.settings = settings;
    // No input reaches racers above F12, and every walk indexes by this count.
    race.settings.racer_count = std::clamp(settings.racer_count, 0, keyed_racers);
    race.race_duration_ms.store(settings.race_duration_ms);
    race.min_lap_ms.store(settings.min_lap_ms);
    race.racer_count.store(race.settings.racer_count);
}

void start_race_data(RaceData& race) {
    const int32_t start = platform::now_ms();
    race.race_start_ms.store(start);
    race.clock_origin_ms.store(start);
    {
        const int32_t n = std::clamp(race.racer_count.load(), 0, racer_slots);
        std::lock_guard lock(race.racers_lock);
        for (int32_t k = 1; k <= n; ++k) {
            race.racers[k].closed = false;
            race.racers[k].prev_pass_ms = start;
        }
    }
    // Last, so a worker that sees the race running also sees its start moment.
    race.race_state.store(RaceState::race_started);
    race.clock_event.set();
}

void stop_race_data(RaceData& race) {
    race.stop_moment_ms.store(platform::now_ms());
    race.race_state.store(RaceState::race_stopped);
}

void cancel_race_data(RaceData& race) {
    race.race_state.store(RaceState::preparation_aborted);
}

bool finish_race_data(RaceData& race) {
    if (race.race_state.load() != RaceState::race_started) return false;
    const int32_t t = platform::now_ms();
    if (platform::ms_since(race.race_start_ms.load(), t) < race.race_duration_ms.load()) {
        return false;
    }
    race.stop_moment_ms.store(t);
    race.race_state.store(RaceState::race_finished);
    return true;
}

void confirm_race_data(RaceData& race) {
    race.race_state.store(RaceState::race_finished_confirmed);
    {
        const int32_t n = std::clamp(race.racer_count.load(), 0, racer_slots);
        std::lock_guard lock(race.racers_lock);
        for (int32_t k = 1; k <= n; ++k) {
            TRacer& racer = race.racers[k];
            // Counted here rather than left to the lap worker, so the protocol
            // written right after includes it without waiting for a worker.
            if (racer.uncounted) count_lap(racer);
            racer.pending = true;
            racer.closed = true;
        }
    }
    race.places_event.set();
    race.lap_event.set();
}

}  // namespace engine
