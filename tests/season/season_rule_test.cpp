/*
 * Checks the season ranking on plain numbers, without sheets or names. Each case gives the places
 * of every competitor by day, raced() turns them into the input of rank_season, and the rows that
 * come back are compared in order by competitor, place and points. Small cases try one rule each:
 * tie-breaks, shared places, weights, dropped days and the least number of days. A longer cup then
 * runs several of these rules together.
 */
#include "season/season_rule.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

using season::CompetitorDays;
using season::SeasonRule;

// Places by day; 0 where the competitor did not race.
CompetitorDays raced(const std::vector<int32_t>& by_day) {
    CompetitorDays c;
    for (std::size_t d = 0; d < by_day.size(); ++d) {
        // A day not raced is left out, but the others keep their index: {3, 0, 1} gives day 0 with
        // place 3 and day 2 with place 1. The index is what ties a place to its day's weight.
        if (by_day[d] > 0) c.places.push_back({static_cast<int32_t>(d), by_day[d]});
    }
    return c;
}

// One expected row. The competitor is an index into the input, and place 0 stands for listed but
// not ranked.
struct Expected {
    std::size_t competitor;
    int32_t place;
    int64_t points;
};

struct Case {
    std::string name;
    // Written in the order points table, day weights, best of, least days. Empty weights count
    // each day once; 0 in the last two means that all days count and that one is enough.
    SeasonRule rule;
    std::vector<std::vector<int32_t>> places;  // per competitor, by day
    std::vector<Expected> ranking;             // in order
};

// Short and steep, so sums are easy to follow by hand and places past the sixth run off its end.
const std::vector<int32_t> small_table = {10, 8, 6, 4, 2, 1};

TEST(SeasonRuleTest, DefaultPointsTable) {
    const std::vector<int32_t> t = season::default_points_table();
    const std::vector<std::pair<int32_t, int32_t>> cases = {
        {1, 100}, {2, 90},  {3, 82},  {4, 74},  {5, 66},  {6, 60}, {7, 54}, {8, 50},
        {9, 46},  {10, 42}, {11, 40}, {12, 38}, {20, 22}, {30, 2}, {31, 1}, {75, 1}};
    // From place 31 on the value stays at 1, however far down the place is.
    for (const auto& [place, points] : cases) {
        EXPECT_EQ(season::points_for_place(t, place), points) << "place " << place;
    }
    // Neither a place of 0 nor an empty table is an error; both give 0 points.
    EXPECT_EQ(season::points_for_place(t, 0), 0);
    EXPECT_EQ(season::points_for_place({}, 1), 0);
}

TEST(SeasonRuleTest, TableOfCases) {
    // Two of them traced: in "best of 1" the first competitor has 10 x 1 and 6 x 2, so the later
    // day counts with 12. In "still equal" competitors 0 and 2 both have 8 + 6 = 14 and were both
    // third on their last common day, so they share place 2 and the next is 4.
    const std::vector<Case> cases = {
        {"more first places first",
         {small_table, {}, 0, 0},
         {{2, 3}, {1, 4}},
         {{1, 1, 14}, {0, 2, 14}}},
        {"then more second places",
         {small_table, {}, 0, 0},
         {{1, 3, 3}, {1, 2, 4}},
         {{1, 1, 22}, {0, 2, 22}}},
        {"then the last day both raced",
         {small_table, {}, 0, 0},
         {{1, 3}, {3, 1}},
         {{1, 1, 16}, {0, 2, 16}}},
        {"the last day both raced, not the last day",
         {small_table, {}, 0, 0},
         {{3, 1, 0}, {1, 0, 3}},
         {{1, 1, 16}, {0, 2, 16}}},
        {"still equal: a shared place, the next one skipped",
         {small_table, {}, 0, 0},
         {{2, 0, 3}, {1, 1, 1}, {0, 2, 3}, {3, 0, 4}},
         {{1, 1, 30}, {0, 2, 14}, {2, 2, 14}, {3, 4, 10}}},
        {"a shared day place gives each its full points",
         {small_table, {}, 0, 0},
         {{2, 1}, {2, 2}, {1, 0}},
         {{0, 1, 18}, {1, 2, 16}, {2, 3, 10}}},
        {"best of 1 by weighted points",
         {small_table, {1, 2}, 1, 0},
         {{1, 3}, {2, 0}},
         {{0, 1, 12}, {1, 2, 8}}},
        {"a place beyond the table gets its last value",
         {small_table, {}, 0, 0},
         {{9}, {7}},
         {{1, 1, 1}, {0, 2, 1}}},
        {"short of the days: unplaced, after the ranked",
         {small_table, {}, 0, 2},
         {{1, 0}, {3, 3}, {0, 2}},
         {{1, 1, 12}, {0, 0, 10}, {2, 0, 8}}},
        {"nobody raced enough", {small_table, {}, 0, 3}, {{1, 1}}, {{0, 0, 20}}},
        {"no competitors", {small_table, {}, 0, 0}, {}, {}},
    };
    for (const Case& c : cases) {
        std::vector<CompetitorDays> in;
        for (const auto& p : c.places) in.push_back(raced(p));
        const auto rows = season::rank_season(in, c.rule);
        // Stops here on a wrong count, as the loop below indexes c.ranking by the rows returned.
        ASSERT_EQ(rows.size(), c.ranking.size()) << c.name;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            EXPECT_EQ(rows[r].competitor, c.ranking[r].competitor) << c.name << ", row " << r;
            EXPECT_EQ(rows[r].place, c.ranking[r].place) << c.name << ", row " << r;
            EXPECT_EQ(rows[r].points, c.ranking[r].points) << c.name << ", row " << r;
        }
    }
}

// A cup of twelve over four days, the third a championship counting double, the best three
// days counted, two days needed to be ranked, the default points.
TEST(SeasonRuleTest, CupSheet) {
    // The weights {1, 1, 2, 1} double the third day; 3 is the number of days counted and 2 the
    // number needed.
    const SeasonRule rule{season::default_points_table(), {1, 1, 2, 1}, 3, 2};
    const std::vector<std::vector<int32_t>> places = {
        {1, 2, 1, 0},    // A: 100 90 200      = 390
        {2, 1, 3, 1},    // B: (90) 100 164 100 = 364
        {3, 3, 2, 2},    // C: 82 (82) 180 90  = 352
        {4, 4, 4, 3},    // D: 74 (74) 148 82  = 304
        {5, 0, 0, 0},    // E: one day only
        {6, 5, 5, 4},    // F: (60) 66 132 74  = 272
        {7, 6, 6, 5},    // G: (54) 60 120 66  = 246
        {0, 7, 7, 6},    // H: 54 108 60       = 222
        {8, 8, 8, 7},    // I: 50 (50) 100 54  = 204
        {9, 9, 0, 8},    // J: 46 46 50        = 142
        {10, 10, 9, 9},  // K: 42 (42) 92 46   = 180
        {11, 0, 10, 0},  // L: 40 84           = 124
    };
    std::vector<CompetitorDays> in;
    for (const auto& p : places) in.push_back(raced(p));
    const auto rows = season::rank_season(in, rule);
    // Letters A to L are competitors 0 to 11. K stands before J, with 180 against 142, and E comes
    // last with place 0, having raced one day of the two needed.
    const std::vector<std::tuple<std::size_t, int32_t, int64_t>> expected = {
        {0, 1, 390}, {1, 2, 364}, {2, 3, 352},  {3, 4, 304},  {5, 5, 272},   {6, 6, 246},
        {7, 7, 222}, {8, 8, 204}, {10, 9, 180}, {9, 10, 142}, {11, 11, 124}, {4, 0, 66}};
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        EXPECT_EQ(std::tuple(rows[r].competitor, rows[r].place, rows[r].points), expected[r])
            << "row " << r;
    }
    // B's dropped day is the first; C's the second (equal to the first, the earlier counts).
    const auto counted = [&rows](std::size_t row) {
        std::string marks;
        for (const auto& d : rows[row].days) marks += d.counted ? '+' : '-';
        return marks;
    };
    EXPECT_EQ(counted(1), "-+++");
    EXPECT_EQ(counted(2), "+-++");
    EXPECT_EQ(counted(0), "+++");
    EXPECT_EQ(rows[1].days[2].points, 164);  // the double day: 82 twice
    EXPECT_EQ(rows[1].days[2].place, 3);
}

}  // namespace
