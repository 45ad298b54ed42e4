/*
 * Checks how merge_boat groups one boat's reports from several stations into crossings, and how
 * merge_window_ms derives the grouping window from the shortest lap. Table cases list taps, which
 * reports_of turns into numbered reports; the merged crossings are then compared one by one with
 * the expected ones. The separate tests cover what a table row does not show: shuffled arrival,
 * reports sent twice, the window's limits and an empty input.
 */
#include "stations/merge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace stations {
namespace {

constexpr int32_t keys = keyboard_station;
constexpr int32_t judge1 = 1;
constexpr int32_t judge2 = 2;

// A report of `station` at `ms`; sequence numbers count per station in the order written.
struct Tap {
    int32_t station;
    int64_t ms;
};

// Each station counts its own sequence from 1, so two taps of one station are two different
// reports and not one sent twice. The station number indexes a vector of eight counters, so a case
// may use stations 0 to 7. The boat is 3 in every report.
std::vector<StationReport> reports_of(const std::vector<Tap>& taps) {
    std::vector<StationReport> out;
    std::vector<uint64_t> next(8, 1);
    for (const Tap& t : taps) {
        out.push_back({t.station, 3, t.ms, 20, next[static_cast<std::size_t>(t.station)]++});
    }
    return out;
}

struct Expected {
    int64_t moment_ms;
    // A crossing that fails the vote is still returned, with false here, so a case has to list it
    // too.
    bool counted;
    // Stations come in order of number, not of time: in ADoubleTapIsOneCrossing the judge taps
    // first at 10000 and the keyboard at 10090, yet the keyboard stands first.
    std::vector<int32_t> seen_by;
    std::vector<int32_t> missed_by;
    // Compared even when a case leaves it out, so an omitted list asserts that no station tapped
    // twice.
    std::vector<int32_t> double_taps = {};
    // Runs from the crossing's earliest report to the latest among the stations' first reports.
    // Taps of a judge at 10000 and 10250 with a key at 10090 give 90, not 250.
    int64_t spread_ms = -1;  // -1: not checked
};

struct MergeCase {
    std::string name;
    // The stations that watch the boat. Votes and missed_by are taken from this list; station 5 in
    // AStrangerWeighsNothing is not in it, so it appears in seen_by while the vote stays at one of
    // three.
    std::vector<int32_t> stations;
    // With any, one watching station is enough. With majority more than half must have seen the
    // crossing: 2 of 3, 2 of 2, or 1 of 1.
    MergeRule rule;
    // The limit is inclusive: with 1500, a report at 11500 joins the crossing begun at 10000 and
    // one at 11501 starts another.
    int64_t window_ms;
    std::vector<Tap> taps;
    std::vector<Expected> crossings;
};

class MergeTable : public ::testing::TestWithParam<MergeCase> {};

TEST_P(MergeTable, GivesTheBoatsCrossings) {
    const MergeCase& c = GetParam();
    const std::vector<MergedCrossing> got =
        merge_boat(reports_of(c.taps), c.stations, c.window_ms, c.rule);
    // Has to stop the test on a mismatch, because the loop below indexes c.crossings by the
    // positions of got.
    ASSERT_EQ(got.size(), c.crossings.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE("crossing " + std::to_string(i));
        const Expected& e = c.crossings[i];
        EXPECT_EQ(got[i].moment_ms, e.moment_ms);
        EXPECT_EQ(got[i].counted, e.counted);
        EXPECT_EQ(got[i].seen_by, e.seen_by);
        EXPECT_EQ(got[i].missed_by, e.missed_by);
        EXPECT_EQ(got[i].double_taps, e.double_taps);
        if (e.spread_ms >= 0) {
            EXPECT_EQ(got[i].spread_ms, e.spread_ms);
        }
    }
}

const MergeRule any = MergeRule::any;
const MergeRule majority = MergeRule::majority;

INSTANTIATE_TEST_SUITE_P(
    Cases, MergeTable,
    ::testing::Values(
        MergeCase{"TwoStationsAgree",
                  {keys, judge1},
                  any,
                  1500,
                  {{keys, 10000}, {judge1, 10120}, {judge1, 40050}, {keys, 39980}},
                  {{10000, true, {keys, judge1}, {}, {}, 120},
                   {39980, true, {keys, judge1}, {}, {}, 70}}},
        MergeCase{"OneMissesACrossing",
                  {keys, judge1},
                  any,
                  1500,
                  {{keys, 10000}, {judge1, 10100}, {judge1, 40000}},
                  {{10000, true, {keys, judge1}, {}}, {40000, true, {judge1}, {keys}}}},
        MergeCase{"ADoubleTapIsOneCrossing",
                  {keys, judge1},
                  any,
                  1500,
                  {{judge1, 10000}, {judge1, 10250}, {keys, 10090}},
                  {{10000, true, {keys, judge1}, {}, {judge1}, 90}}},
        MergeCase{"JustInsideTheWindowJoins",
                  {keys, judge1},
                  any,
                  1500,
                  {{keys, 10000}, {judge1, 11500}},
                  {{10000, true, {keys, judge1}, {}, {}, 1500}}},
        MergeCase{"JustOutsideTheWindowIsAnother",
                  {keys, judge1},
                  any,
                  1500,
                  {{keys, 10000}, {judge1, 11501}},
                  {{10000, true, {keys}, {judge1}}, {11501, true, {judge1}, {keys}}}},
        // The window is anchored at the first report: a chain of reports each within the
        // window of the one before cannot stretch one crossing over two.
        MergeCase{
            "AChainDoesNotStretchTheWindow",
            {keys, judge1, judge2},
            any,
            1500,
            {{keys, 10000}, {judge1, 11000}, {judge2, 12000}},
            {{10000, true, {keys, judge1}, {judge2}}, {12000, true, {judge2}, {keys, judge1}}}},
        MergeCase{"MajorityOfThreeWithOneDissenting",
                  {keys, judge1, judge2},
                  majority,
                  1500,
                  {{keys, 10000}, {judge1, 10200}, {judge2, 25000}, {keys, 40000}, {judge2, 40100}},
                  {{10000, true, {keys, judge1}, {judge2}},
                   {25000, false, {judge2}, {keys, judge1}},
                   {40000, true, {keys, judge2}, {judge1}}}},
        // Two stations: one alone is not more than half.
        MergeCase{"MajorityOfTwoNeedsBoth",
                  {keys, judge1},
                  majority,
                  1500,
                  {{keys, 10000}, {keys, 40000}, {judge1, 40010}},
                  {{10000, false, {keys}, {judge1}}, {40000, true, {keys, judge1}, {}}}},
        // A station that does not watch the boat joins the crossing but casts no vote.
        MergeCase{"AStrangerWeighsNothing",
                  {keys, judge1, judge2},
                  majority,
                  1500,
                  {{keys, 10000}, {5, 10010}},
                  {{10000, false, {keys, 5}, {judge1, judge2}}}},
        MergeCase{"AKeyboardAloneIsAsToday",
                  {keys},
                  majority,
                  1500,
                  {{keys, 10000}, {keys, 20000}},
                  {{10000, true, {keys}, {}}, {20000, true, {keys}, {}}}}),
    [](const ::testing::TestParamInfo<MergeCase>& info) { return info.param.name; });

TEST(Merge, TheOrderOfArrivalChangesNothing) {
    // A judge's batch queued while his phone was offline comes in after the boat's later
    // crossings from the keyboard; shuffled many ways, the crossings stay the same.
    std::vector<StationReport> reports = reports_of({{keys, 10000},
                                                     {keys, 40000},
                                                     {keys, 70000},
                                                     {judge1, 10300},
                                                     {judge1, 40100},
                                                     {judge1, 55000},
                                                     {judge1, 70200}});
    const std::vector<int32_t> watching{keys, judge1};
    // The reports stand grouped by station here, so even the reference is not merged from time
    // order. The pairs near 10000, 40000 and 70000 and the judge's lone 55000 make four crossings.
    const auto reference = merge_boat(reports, watching, 1500, MergeRule::any);
    ASSERT_EQ(reference.size(), 4u);
    EXPECT_EQ(reference[2].moment_ms, 55000);
    EXPECT_EQ(reference[2].missed_by, std::vector<int32_t>{keys});
    // A fixed seed repeats the same series of orders on every run, so a failing round can be
    // reproduced.
    std::mt19937 random(7);
    for (int round = 0; round < 50; ++round) {
        std::shuffle(reports.begin(), reports.end(), random);
        const auto got = merge_boat(reports, watching, 1500, MergeRule::any);
        ASSERT_EQ(got.size(), reference.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].moment_ms, reference[i].moment_ms);
            EXPECT_EQ(got[i].seen_by, reference[i].seen_by);
        }
    }
}

TEST(Merge, AReportSentTwiceCountsOnce) {
    // The page sends its queue again after a reconnect: the same sequence numbers again.
    std::vector<StationReport> reports = reports_of({{judge1, 10000}, {judge1, 40000}});
    // A separate copy is needed, since a vector must not be given iterators into itself as the
    // range to insert.
    const std::vector<StationReport> again = reports;
    reports.insert(reports.begin(), again.begin(), again.end());
    const auto got = merge_boat(reports, {judge1}, 1500, MergeRule::any);
    ASSERT_EQ(got.size(), 2u);
    // The repeats are dropped by station and sequence number before double taps are judged;
    // otherwise each crossing would list judge1 here.
    EXPECT_TRUE(got[0].double_taps.empty());
    EXPECT_TRUE(got[1].double_taps.empty());
}

TEST(Merge, TheWindowIsHalfTheShortestLapAtMostThreeSeconds) {
    EXPECT_EQ(merge_window_ms(3000), 1500);
    // Halving rounds down, 5999 to 2999; at 6000 half the lap just reaches the cap of 3000.
    EXPECT_EQ(merge_window_ms(5999), 2999);
    EXPECT_EQ(merge_window_ms(6000), 3000);
    EXPECT_EQ(merge_window_ms(20000), 3000);
    EXPECT_EQ(merge_window_ms(0), 0);
}

TEST(Merge, NoReportsNoCrossings) {
    // A crossing comes into being through a report, so watching stations without any produce no
    // missed crossings either.
    EXPECT_TRUE(merge_boat({}, {keys, judge1}, 1500, MergeRule::any).empty());
}

}  // namespace
}  // namespace stations
