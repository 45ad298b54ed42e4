#pragma once

#include <cstdint>

namespace stations {

// Station 0 is the keyboard; judges and decoders are numbered from 1 in the order the race
// day set them up.
inline constexpr int32_t keyboard_station = 0;
// A boat's crossings counted before any station but the keyboard watched it, taken into its
// merge as they were counted: they count under any rule.
inline constexpr int32_t counted_before_station = -1;

// What a station's moment may be off by beyond its uncertainty: its clock's grain, the rounding
// to whole milliseconds on both sides of each carry, and the small shift of a page's base that
// a reload may bring. A moment is in the future only beyond this and its uncertainty.
inline constexpr int32_t clock_grain_ms = 2;

// One station's word that a boat crossed the line, on the race's clock (milliseconds from the
// start). `sequence` is the station's own number of the report, so that one sent twice is
// taken once; `uncertainty_ms` is how far the moment may be off the race's clock.
struct StationReport {
    int32_t station = keyboard_station;
    int32_t boat = 0;
    int64_t moment_ms = 0;
    int32_t uncertainty_ms = 0;
    uint64_t sequence = 0;
};

}  // namespace stations
