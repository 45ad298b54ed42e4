#pragma once

// A twelve-racer race with what the results must carry over from the
// protocol: two pairs of ties, a racer without laps, one with 120 laps, laps
// on both sides of the protocol's 99.99 s limit, a best lap over that limit.

#include <cstdint>
#include <vector>

#include "../protocol/golden_race.h"
#include "engine/race_data.h"

namespace twelve {

struct RacerPlan {
    std::vector<int32_t> laps;
    int32_t finish_ms;
};

inline std::vector<int32_t> even_laps(int count, int32_t first_ms, int32_t step_ms) {
    std::vector<int32_t> laps;
    for (int i = 0; i < count; ++i) laps.push_back(first_ms + step_ms * (i % 7) - 3 * i);
    return laps;
}

inline const std::vector<RacerPlan>& plans() {
    static const std::vector<RacerPlan> racers{
        {even_laps(12, 30'005, 111), 5'000},  // 1: tied with 2
        {even_laps(12, 29'007, 97), 5'000},   // 2
        {{}, 0},                              // 3: no lap
        {even_laps(120, 2'999, 13), 1'234},   // 4: 120 laps, the leader
        {{99'998, 99'999, 100'250}, 987},     // 5: at and over the limit
        {{120'000, 101'010}, 0},              // 6: every lap over the limit
        {even_laps(9, 40'000, 501), 0},       // 7: tied with 8
        {even_laps(9, 41'000, 499), 0},       // 8
        {even_laps(10, 35'000, 10), 99'999},  // 9: ten laps, seconds over the limit
        {even_laps(11, 33'333, 7), 7},        // 10
        {{5}, 3'000},                         // 11: one lap of 5 ms
        {even_laps(12, 31'000, 3), 4'999},    // 12: beats the tie by a millisecond
    };
    return racers;
}

inline void fill_race(engine::RaceData& race) {
    golden::fill_race(race);
    race.racer_count = 12;
    for (int k = 1; k <= 12; ++k) {
        const RacerPlan& plan = plans()[k - 1];
        engine::TRacer& r = race.racers[k];
        r = engine::TRacer{};
        r.laps = static_cast<int32_t>(plan.laps.size());
        for (int32_t i = 1; i <= r.laps; ++i) {
            r.lap_ms[i] = plan.laps[i - 1];
            if (i == 1 || r.lap_ms[i] < r.best_lap_ms) {
                r.best_lap_ms = r.lap_ms[i];
                r.best_lap_no = i;
            }
        }
        r.finish_ms = plan.finish_ms;
        r.closed = true;
    }
}

}  // namespace twelve
