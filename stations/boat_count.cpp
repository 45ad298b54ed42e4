/*
 * Walks a boat's crossings in the order given, records a fate for each and collects the moments of
 * those that make a lap.
 */
#include "stations/boat_count.h"

namespace stations {

BoatLaps count_laps(const std::vector<MergedCrossing>& crossings, int64_t start_ms,
                    int64_t shortest_lap_ms) {
    BoatLaps out;
    out.fates.reserve(crossings.size());
    int64_t previous = start_ms;
    for (const MergedCrossing& c : crossings) {
        if (!c.counted) {
            out.fates.push_back(CrossingFate::not_counted);
        } else if (c.moment_ms - previous < shortest_lap_ms) {
            // previous stays put: with start 0 and a shortest lap of 20000, crossings at 21000,
            // 30000 and 42000 give lap, too_soon, lap.
            out.fates.push_back(CrossingFate::too_soon);
        } else {
            out.fates.push_back(CrossingFate::lap);
            out.lap_moments_ms.push_back(c.moment_ms);
            previous = c.moment_ms;
        }
    }
    return out;
}

}  // namespace stations
