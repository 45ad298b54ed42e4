#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace season {

// One competitor's final place on one day of the season (the day's index, in date order).
struct DayPlace {
    int32_t day = 0;
    int32_t place = 0;  // 1.., as the day's sheet gives it: a shared place counts for each
};

struct CompetitorDays {
    std::vector<DayPlace> places;  // at most one per day; a day not raced is absent
};

struct SeasonRule {
    std::vector<int32_t> points;   // by place from 1; a place beyond the table gets its last value
    std::vector<int32_t> weights;  // one per day of the season; a day without one weighs 1
    int32_t best_of = 0;           // the days counted; 0: every day
    int32_t min_days = 0;          // the days raced to be ranked at all
};

struct DayScore {
    int32_t day = 0;
    int32_t place = 0;
    int32_t points = 0;  // the table's points times the day's weight
    bool counted = false;
};

struct SeasonRow {
    std::size_t competitor = 0;  // index into the input
    int32_t place = 0;           // 1, 2, 2, 4; 0 for a competitor short of the days to be ranked
    std::vector<DayScore> days;  // by day
    int64_t points = 0;          // of the counted days
};

// 100, 90, 82, 74, 66, 60, 54, 50, 46, 42, then two fewer a place down to the floor of 1.
std::vector<int32_t> default_points_table();
int32_t points_for_place(const std::vector<int32_t>& table, int32_t place);

// The season's rule: each day gives the points of its place times its weight; each
// competitor's best_of days by those weighted points count (of equal points the earlier day).
// Ranked by the counted points, more first; equal points by more first places on the counted
// days, then more second places and so on; then by the better place on the last day both raced.
// Competitors still equal share a place. Those who raced fewer than min_days days follow the
// ranked ones, unplaced, in the same order.
std::vector<SeasonRow> rank_season(const std::vector<CompetitorDays>& competitors,
                                   const SeasonRule& rule);

}  // namespace season
