#pragma once

#include <cstdint>
#include <vector>

#include "stations/station_report.h"

namespace stations {

// When a boat's crossing counts: once any of its stations reports it, or once more than half
// of them do.
enum class MergeRule { any, majority };

// The window within which reports of different stations are one crossing: half the race's
// shortest lap, never more than three seconds. Two true crossings are at least a shortest lap
// apart, so a window of half of it never joins them.
int64_t merge_window_ms(int64_t shortest_lap_ms);

// One crossing of a boat as its stations reported it.
struct MergedCrossing {
    int64_t moment_ms = 0;             // the earliest report's moment
    int64_t spread_ms = 0;             // from the earliest to the latest station's first report
    std::vector<int32_t> seen_by;      // stations that reported it, ascending
    std::vector<int32_t> missed_by;    // stations of the boat that did not, ascending
    std::vector<int32_t> double_taps;  // stations that reported it more than once, ascending
    bool counted = false;              // under the race's rule
};

// Every report of one boat, in any order of arrival, becomes the boat's crossings in time
// order. `boat_stations` are the stations that watch the boat; a report of another station
// still joins its crossing but weighs nothing in "majority". Reports repeating a station's
// sequence number are taken once. The same reports give the same crossings whatever order
// they came in.
std::vector<MergedCrossing> merge_boat(std::vector<StationReport> reports,
                                       const std::vector<int32_t>& boat_stations, int64_t window_ms,
                                       MergeRule rule);

}  // namespace stations
