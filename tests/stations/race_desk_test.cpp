/*
 * Drives a RaceDesk through a race: start gives the shortest lap, set_setup tells which stations
 * watch which boat, and add takes reports one at a time. Each report can alter laps already
 * counted, so add returns a LapChange with the moments that went and those that came, while laps,
 * crossings and fates show the state afterwards. The lap_change function is checked alone first,
 * and the last tests cover DeskSetup's questions and its text form.
 */
#include "stations/race_desk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace stations {
namespace {

constexpr int32_t keys = keyboard_station;
constexpr int32_t boat = 3;
constexpr int64_t shortest = 4000;  // window 2000 ms

// Gives stations to boat 3 alone; the other boats stay as a default DeskSetup has them.
DeskSetup watched_by(std::vector<int32_t> stations, MergeRule rule = MergeRule::any) {
    DeskSetup s;
    s.boat_stations[boat] = std::move(stations);
    s.rule = rule;
    return s;
}

struct ChangeCase {
    std::string name;
    std::vector<int64_t> before, after;
    // Moments taken away first, moments put in second. A lap that moves is both: 20 becoming 19
    // gives {20} and {19}.
    LapChange expected;
};

class LapChangeTable : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(LapChangeTable, TakesWhatWentAndPutsWhatCame) {
    const ChangeCase& c = GetParam();
    EXPECT_EQ(lap_change(c.before, c.after), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LapChangeTable,
    ::testing::Values(ChangeCase{"Appended", {10, 20}, {10, 20, 30}, {{}, {30}}},
                      ChangeCase{"LastMovedEarlier", {10, 20}, {10, 19}, {{20}, {19}}},
                      ChangeCase{"FoundBetweenTwoLaps", {10, 30}, {10, 20, 30}, {{}, {20}}},
                      ChangeCase{"Unchanged", {10, 20}, {10, 20}, {{}, {}}},
                      ChangeCase{"Dropped", {10, 20, 30}, {10, 30}, {{20}, {}}}),
    [](const auto& info) { return info.param.name; });

// Sequence numbers run per station, so a test must raise the number for each new tap; repeating
// one means the same report sent again.
StationReport report(int32_t station, int64_t ms, uint64_t sequence) {
    return {station, boat, ms, 30, sequence};
}

TEST(RaceDesk, ALaterEarlierReportMovesTheLapToTheEarliestMoment) {
    RaceDesk desk;
    desk.start(shortest);
    desk.set_setup(watched_by({keys, 1}));
    EXPECT_EQ(desk.add(report(keys, 10'000, 1)), (LapChange{{}, {10'000}}));
    // The judge tapped 150 ms before the key; his report came after it.
    EXPECT_EQ(desk.add(report(1, 9'850, 1)), (LapChange{{10'000}, {9'850}}));
    EXPECT_EQ(desk.laps(boat), (std::vector<int64_t>{9'850}));
    ASSERT_EQ(desk.crossings(boat).size(), 1u);
    EXPECT_EQ(desk.crossings(boat)[0].spread_ms, 150);
    // The same tap sent again after a reconnect changes nothing.
    EXPECT_TRUE(desk.add(report(1, 9'850, 1)).empty());
}

TEST(RaceDesk, ALateQueuedBatchFillsTheLapsBetween) {
    RaceDesk desk;
    desk.start(shortest);
    desk.set_setup(watched_by({keys, 1}));
    desk.add(report(keys, 10'000, 1));
    desk.add(report(keys, 30'000, 2));
    desk.add(report(keys, 40'000, 3));
    // The judge's page was offline: he saw the crossing at 20 s the operator missed.
    desk.add(report(1, 10'100, 1));
    EXPECT_EQ(desk.add(report(1, 20'000, 2)), (LapChange{{}, {20'000}}));
    // Joins the crossing at 30'000, whose earliest moment stays, so the laps do not change
    // although the judge is now among those who saw it.
    EXPECT_TRUE(desk.add(report(1, 30'050, 3)).empty());
    EXPECT_EQ(desk.laps(boat), (std::vector<int64_t>{10'000, 20'000, 30'000, 40'000}));
    // The crossing at 40'000 has the keyboard's report alone; it still counts under the rule any.
    EXPECT_EQ(desk.crossings(boat)[3].missed_by, (std::vector<int32_t>{1}));
}

TEST(RaceDesk, MajorityCountsACrossingOnceMoreThanHalfSawIt) {
    RaceDesk desk;
    desk.start(shortest);
    desk.set_setup(watched_by({keys, 1, 2}, MergeRule::majority));
    EXPECT_TRUE(desk.add(report(1, 10'000, 1)).empty());
    // The second of three stations settles the vote. The lap gets the crossing's earliest moment,
    // 10'000, not the time of the report that decided it.
    EXPECT_EQ(desk.add(report(2, 10'200, 1)), (LapChange{{}, {10'000}}));
    EXPECT_TRUE(desk.add(report(keys, 20'000, 1)).empty());
    // Fates run parallel to crossings, uncounted ones included, so index 1 is the crossing at
    // 20'000.
    EXPECT_EQ(desk.fates(boat)[1], CrossingFate::not_counted);
    // The jury switches the race to "any": the lone report now counts.
    const auto changes = desk.set_setup(watched_by({keys, 1, 2}, MergeRule::any));
    // A new setup judges the stored reports again and returns the changes indexed by boat; no new
    // report is needed.
    EXPECT_EQ(changes[boat], (LapChange{{}, {20'000}}));
}

TEST(RaceDesk, AReportTooSoonAfterTheLastLapIsNoLap) {
    RaceDesk desk;
    desk.start(shortest);
    desk.set_setup(watched_by({keys, 1}));
    desk.add(report(keys, 10'000, 1));
    // 3 s later: outside the 2 s window, so a crossing of its own, but short of the 4 s lap.
    EXPECT_TRUE(desk.add(report(1, 13'000, 1)).empty());
    EXPECT_EQ(desk.fates(boat)[1], CrossingFate::too_soon);
    EXPECT_EQ(desk.laps(boat), (std::vector<int64_t>{10'000}));
}

TEST(RaceDesk, CrossingsCountedBeforeTheStationsCameStay) {
    RaceDesk desk;
    desk.start(shortest);
    desk.set_setup(watched_by({keys, 1}, MergeRule::majority));
    // Seeded laps count without a vote: with two stations watching, a majority would need both.
    desk.seed(boat, {10'000, 20'000});
    EXPECT_EQ(desk.laps(boat), (std::vector<int64_t>{10'000, 20'000}));
    // Under "большинство" a lone report no longer counts, but the keys' laps stay.
    EXPECT_TRUE(desk.add(report(1, 30'000, 1)).empty());
    EXPECT_EQ(desk.add(report(keys, 30'100, 1)), (LapChange{{}, {30'000}}));
    EXPECT_EQ(desk.laps(boat), (std::vector<int64_t>{10'000, 20'000, 30'000}));
    // The keyboard comes first by station number, though the judge's report at 30'000 was the
    // earlier one.
    EXPECT_EQ(desk.crossings(boat).back().seen_by, (std::vector<int32_t>{keys, 1}));
}

TEST(RaceDesk, ANewRaceForgetsEveryReport) {
    RaceDesk desk;
    desk.start(shortest);
    desk.set_setup(watched_by({keys, 1}));
    desk.add(report(1, 10'000, 1));
    desk.start(shortest);
    EXPECT_TRUE(desk.reports(boat).empty());
    // The same station and sequence number count as new again; had start kept them, this would be
    // taken for a repeat and change nothing.
    EXPECT_EQ(desk.add(report(1, 10'000, 1)), (LapChange{{}, {10'000}}));
}

TEST(RaceDesk, AReportOfNoBoatChangesNothing) {
    RaceDesk desk;
    desk.start(shortest);
    EXPECT_TRUE(desk.add({1, 0, 1000, 0, 1}).empty());
    EXPECT_TRUE(desk.add({1, 13, 1000, 0, 1}).empty());
    // Boats run from 1 to 12. Asking for one outside that range gives an empty list.
    EXPECT_TRUE(desk.reports(13).empty());
}

TEST(DeskSetup, ABoatIsMergedOnlyWhenAStationBesidesTheKeyboardWatchesIt) {
    DeskSetup s = watched_by({keys});
    EXPECT_FALSE(s.merged(boat));
    s.boat_stations[boat].push_back(2);
    EXPECT_TRUE(s.merged(boat));
    EXPECT_TRUE(s.watches(2, boat));
    EXPECT_FALSE(s.watches(1, boat));
    EXPECT_FALSE(s.merged(0));
    EXPECT_FALSE(s.merged(13));
}

TEST(DeskSetup, ReadsBackFromTheJournalsText) {
    DeskSetup s = watched_by({keys, 1, 100}, MergeRule::majority);
    s.boat_stations[12] = {2};
    const std::string text = setup_text(s);
    // Boats stand in ascending order with one space between them, and boats without stations are
    // left out. The rule is not part of the text, which is why reading it back takes the rule
    // separately.
    EXPECT_EQ(text, "3=0,1,100 12=2");
    EXPECT_EQ(setup_from_text(text, MergeRule::majority), s);
    EXPECT_EQ(setup_from_text("", MergeRule::any), DeskSetup{});
    // One bad entry refuses the whole text. The cases are a missing '=', no stations, boats 13 and
    // 0, an empty place between commas, a station that is no number, a boat given twice and a
    // double space.
    for (const char* bad : {"3", "3=", "13=1", "0=1", "3=1,,2", "3=x", "3=1 3=2", "3=1  4=2"}) {
        EXPECT_EQ(setup_from_text(bad, MergeRule::any), std::nullopt) << bad;
    }
}

}  // namespace
}  // namespace stations
