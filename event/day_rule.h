#pragma once

#include <cstdint>
#include <vector>

namespace event {

// One heat of one competitor as its confirmed protocol gives it, with the laps the jury took away.
struct HeatScore {
    int32_t heat = 0;  // 1..8
    int32_t laps = 0;
    int32_t centiseconds = 0;  // finish signal to the closing crossing, to the protocol's hundredth
    int32_t penalty_laps = 0;
    // The laps that count: a penalty never takes a heat below none.
    int32_t net_laps() const { return laps > penalty_laps ? laps - penalty_laps : 0; }
};

struct CompetitorHeats {
    std::vector<HeatScore> heats;  // at most one per heat number
};

struct RankedCompetitor {
    std::size_t competitor = 0;  // index into the input
    int32_t place = 0;           // 1, 2, 2, 4: equal results share a place, the next ones skip it
    std::vector<int32_t> counted_heats;  // the heat numbers chosen, ascending
    int32_t total_laps = 0;
    int64_t total_centiseconds = 0;
};

// The day's rule: each competitor's best_of heats with the most laps (after penalties; of equal
// laps the fewer seconds, then the earlier heat), ranked by their laps, more first, then by their
// seconds, fewer first. A competitor with fewer heats is ranked on those they have. Equal results
// keep the input's order.
std::vector<RankedCompetitor> rank_competitors(const std::vector<CompetitorHeats>& competitors,
                                               int32_t best_of);

// The number of heats counted: 1..8, 2 unless set.
inline constexpr int32_t default_best_of = 2;
inline constexpr int32_t max_best_of = 8;

}  // namespace event
