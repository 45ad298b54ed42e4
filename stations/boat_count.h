#pragma once

#include <cstdint>
#include <vector>

#include "stations/merge.h"

namespace stations {

// What the shortest-lap rule makes of a boat's merged crossings, as it judges keys: a counted
// crossing sooner than the shortest lap after the boat's previous lap (or the start) is
// refused, and the next one is measured from the last lap taken.
enum class CrossingFate { lap, too_soon, not_counted };

struct BoatLaps {
    std::vector<int64_t> lap_moments_ms;  // the crossings taken as laps, in time order
    std::vector<CrossingFate> fates;      // one per merged crossing
};

BoatLaps count_laps(const std::vector<MergedCrossing>& crossings, int64_t start_ms,
                    int64_t shortest_lap_ms);

}  // namespace stations
