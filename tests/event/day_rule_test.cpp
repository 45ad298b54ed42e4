/*
 * Checks the ranking rule of rank_competitors: a competitor's best heats, up to best_of of them,
 * are chosen and summed, and the sums give the order. More laps come first, fewer centiseconds
 * break equal laps, and full equality shares a place. The table cases give expected values in
 * input order, while the result comes in ranked order, so the tests go through the competitor
 * index in each returned row. The last test sets the rule against a sheet of thirteen competitors.
 */
#include "event/day_rule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace event {
namespace {

// places, laps, centiseconds and counted run parallel to competitors and must have the same
// length, as the test indexes them unchecked.
struct RuleCase {
    std::string name;
    int32_t best_of;
    std::vector<CompetitorHeats> competitors;
    // Per competitor of the input: place, total laps, total centiseconds, counted heats.
    std::vector<int32_t> places;
    std::vector<int32_t> laps;
    std::vector<int64_t> centiseconds;
    std::vector<std::vector<int32_t>> counted;
};

// Lets a case write its heats as plain braces: heat number, laps, centiseconds and, where given,
// penalty laps.
CompetitorHeats heats(std::vector<HeatScore> list) {
    return {std::move(list)};
}

class RuleTest : public ::testing::TestWithParam<RuleCase> {};

TEST_P(RuleTest, RanksAndChoosesHeats) {
    const RuleCase& c = GetParam();
    const std::vector<RankedCompetitor> rows = rank_competitors(c.competitors, c.best_of);
    // Stops here on a wrong count; a shorter result would otherwise pass the loop below with
    // competitors missing.
    ASSERT_EQ(rows.size(), c.competitors.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const std::size_t i = rows[r].competitor;
        SCOPED_TRACE("competitor " + std::to_string(i));
        EXPECT_EQ(rows[r].place, c.places[i]);
        EXPECT_EQ(rows[r].total_laps, c.laps[i]);
        EXPECT_EQ(rows[r].total_centiseconds, c.centiseconds[i]);
        // Counted heats come by heat number, not by merit: in PenaltyStopsAtNoLaps heat 2 is the
        // better one, yet {1, 2} is expected.
        EXPECT_EQ(rows[r].counted_heats, c.counted[i]);
        if (r > 0) {
            // Neighbours may share a place, but it must not fall from one row to the next.
            EXPECT_LE(rows[r - 1].place, rows[r].place);
        }
    }
}

// BestTwoOfThree, first competitor: of 10, 12 and 11 laps heats 2 and 3 count, giving 23 laps and
// 200 + 300 = 500. PenaltyChangesCountedHeat: 10 - 2 = 8 laps is less than 9, so heat 2 counts.
// PenaltyStopsAtNoLaps: 1 - 3 is held at 0, so the total is 2 laps, not 0. TiesShareAPlace: two
// share place 2 and the next is 4, as three stand ahead.
INSTANTIATE_TEST_SUITE_P(
    Cases, RuleTest,
    ::testing::Values(RuleCase{"BestTwoOfThree",
                               2,
                               {heats({{1, 10, 100}, {2, 12, 200}, {3, 11, 300}}),
                                heats({{1, 12, 100}, {2, 12, 100}, {3, 1, 0}})},
                               {2, 1},
                               {23, 24},
                               {500, 200},
                               {{2, 3}, {1, 2}}},
                      RuleCase{"EqualLapsFewerSecondsCounts",
                               1,
                               {heats({{1, 10, 500}, {2, 10, 300}, {3, 9, 0}})},
                               {1},
                               {10},
                               {300},
                               {{2}}},
                      RuleCase{"EqualLapsEqualSecondsEarlierHeat",
                               1,
                               {heats({{2, 10, 300}, {1, 10, 300}})},
                               {1},
                               {10},
                               {300},
                               {{1}}},
                      RuleCase{"FewerHeatsThanBestOf",
                               3,
                               {heats({{1, 20, 100}}), heats({{1, 8, 0}, {2, 7, 0}, {3, 6, 0}})},
                               {2, 1},
                               {20, 21},
                               {100, 0},
                               {{1}, {1, 2, 3}}},
                      RuleCase{"EqualSumsBySeconds",
                               2,
                               {heats({{1, 10, 900}, {2, 10, 100}}),
                                heats({{1, 10, 400}, {2, 10, 400}})},
                               {2, 1},
                               {20, 20},
                               {1000, 800},
                               {{1, 2}, {1, 2}}},
                      RuleCase{"TiesShareAPlace",
                               1,
                               {heats({{1, 10, 50}}), heats({{1, 12, 0}}), heats({{1, 10, 50}}),
                                heats({{1, 9, 0}})},
                               {2, 1, 2, 4},
                               {10, 12, 10, 9},
                               {50, 0, 50, 0},
                               {{1}, {1}, {1}, {1}}},
                      RuleCase{"PenaltyChangesCountedHeat",
                               1,
                               {heats({{1, 10, 0, 2}, {2, 9, 700}})},
                               {1},
                               {9},
                               {700},
                               {{2}}},
                      RuleCase{"PenaltyStopsAtNoLaps",
                               2,
                               {heats({{1, 1, 0, 3}, {2, 2, 10}})},
                               {1},
                               {2},
                               {10},
                               {{1, 2}}},
                      RuleCase{"NoHeatsRankLast",
                               2,
                               {heats({}), heats({{1, 1, 0}})},
                               {2, 1},
                               {0, 1},
                               {0, 0},
                               {{}, {1}}}),
    [](const auto& info) { return info.param.name; });

// A published sheet of three heats, best two, thirteen competitors, in its order; the sheet gives
// no seconds, so these put its equal totals in its order.
TEST(PublishedSheet, AgreesOnEveryRow) {
    struct Row {
        const char* name;
        int32_t laps[3];
        int32_t centiseconds[3];
        // Laps of the two counted heats: the first row's 28 + 28 = 56 drops the 26.
        int32_t total;
    };
    const std::vector<Row> sheet = {
        {"Абрамов", {28, 28, 26}, {1000, 1100, 900}, 56},
        {"Белова", {27, 6, 27}, {800, 0, 700}, 54},
        {"Волков", {25, 26, 27}, {500, 600, 700}, 53},
        {"Гусева", {25, 24, 27}, {0, 0, 0}, 52},
        {"Данилов", {27, 23, 21}, {100, 200, 0}, 50},
        {"Ершова", {23, 26, 24}, {900, 900, 900}, 50},
        {"Жуков", {26, 0, 23}, {0, 0, 0}, 49},
        {"Зайцева", {9, 24, 24}, {0, 0, 0}, 48},
        {"Ильин", {24, 22, 23}, {0, 0, 0}, 47},
        {"Карпова", {18, 20, 23}, {0, 300, 300}, 43},
        {"Лебедев", {2, 20, 23}, {0, 400, 400}, 43},
        {"Морозова", {26, 2, 0}, {0, 0, 0}, 28},
        {"Никитин", {23, 4, 0}, {0, 0, 0}, 27},
    };
    // Entered in alphabetical order reversed, so the order comes from the rule, not the input.
    std::vector<CompetitorHeats> input;
    // Kept in step with input, so that a competitor index gives the name back.
    std::vector<std::string> names;
    for (auto row = sheet.rbegin(); row != sheet.rend(); ++row) {
        CompetitorHeats c;
        for (int32_t h = 0; h < 3; ++h) {
            // Heat numbers start at 1; a heat of 0 laps is still entered.
            c.heats.push_back({h + 1, row->laps[h], row->centiseconds[h]});
        }
        input.push_back(c);
        names.push_back(row->name);
    }
    // Seconds tell the equal totals apart: at 50 laps, 100 + 200 = 300 goes before 900 + 900 =
    // 1800; at 43 laps, 600 goes before 800.
    const std::vector<RankedCompetitor> ranked = rank_competitors(input, 2);
    ASSERT_EQ(ranked.size(), sheet.size());
    for (std::size_t r = 0; r < sheet.size(); ++r) {
        SCOPED_TRACE(std::string("row ") + std::to_string(r + 1) + ", " + sheet[r].name);
        EXPECT_EQ(names[ranked[r].competitor], sheet[r].name);
        EXPECT_EQ(ranked[r].total_laps, sheet[r].total);
        // No two rows agree in both laps and centiseconds, so the places run from 1 to 13 with
        // none shared.
        EXPECT_EQ(ranked[r].place, static_cast<int32_t>(r + 1));
    }
}

}  // namespace
}  // namespace event
