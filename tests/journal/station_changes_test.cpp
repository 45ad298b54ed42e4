#include <gtest/gtest.h>

#include "engine/station_input.h"
#include "journal_race_fixture.h"

namespace journal {
namespace {

using engine::testing::ten_oclock;
using testing::test_settings;

constexpr int32_t s = 1'000;

// A race whose boat 2 its stations merge: the changes their reports make reach the records,
// and the journal gives the same records back.
class StationChanges : public testing::JournalledRace {
  protected:
    void SetUp() override {
        arm_with(test_settings(3));  // shortest lap 5 s
        start(ten_oclock);
    }
    bool change(std::vector<int32_t> taken, std::vector<int32_t> put) {
        return engine::apply_lap_change(race, 2, taken, put);
    }
    engine::TRacer replayed_record(int32_t k) {
        const Replay r = replayed();
        EXPECT_EQ(r.fault, ReplayFault::none);
        engine::TRacer out = r.image.racers[k];
        out.pending = false;
        return out;
    }
};

TEST_F(StationChanges, ANewestCrossingCountsAsAStampedKeyAndIsJournalledAsALap) {
    clock.set(ten_oclock + 21 * s);
    EXPECT_TRUE(change({}, {ten_oclock + 20 * s}));
    const engine::TRacer r = record(2);
    EXPECT_EQ(r.laps, 1);
    EXPECT_EQ(r.lap_ms[1], 20 * s);
    EXPECT_EQ(sink.records().back().kind, RecordKind::lap);
    EXPECT_EQ(replayed_record(2), own_records()[2]);
}

TEST_F(StationChanges, AnEarlierReportMovesTheCrossingAndTheNextLapFollows) {
    clock.set(ten_oclock + 40 * s);
    change({}, {ten_oclock + 20 * s, ten_oclock + 30 * s});
    // A judge's tap at 19.85 s came after the key at 20 s: one crossing, at the earliest.
    EXPECT_TRUE(change({ten_oclock + 20 * s}, {ten_oclock + 19'850}));
    const engine::TRacer r = record(2);
    ASSERT_EQ(r.laps, 2);
    EXPECT_EQ(r.pass_ms[1], ten_oclock + 19'850);
    EXPECT_EQ(r.lap_ms[1], 19'850);
    EXPECT_EQ(r.lap_ms[2], 10'150);
    EXPECT_TRUE(record(2).pending) << "the lap worker shows the racer again";
    EXPECT_EQ(replayed_record(2), own_records()[2]);
    EXPECT_FALSE(race.corrections.can_undo()) << "the merge is no correction of the operator";
}

TEST_F(StationChanges, ACrossingFoundLateIsPutBetweenTwoLaps) {
    clock.set(ten_oclock + 40 * s);
    change({}, {ten_oclock + 10 * s, ten_oclock + 30 * s});
    EXPECT_TRUE(change({}, {ten_oclock + 20 * s}));
    const engine::TRacer r = record(2);
    ASSERT_EQ(r.laps, 3);
    EXPECT_EQ(r.lap_ms[2], 10 * s);
    EXPECT_EQ(r.lap_ms[3], 10 * s);
    EXPECT_EQ(replayed_record(2), own_records()[2]);
}

TEST_F(StationChanges, ACrossingTheOperatorAddedByHandIsNotPutTwice) {
    clock.set(ten_oclock + 40 * s);
    change({}, {ten_oclock + 10 * s});
    engine::Correction add;
    add.kind = engine::CorrectionKind::add_at;
    add.racer = 2;
    add.moment_ms = ten_oclock + 20 * s;
    ASSERT_TRUE(engine::apply_correction(race, add));
    // The judge's queued tap of that crossing comes 200 ms off the operator's moment.
    EXPECT_FALSE(engine::apply_lap_change(race, 2, {}, {ten_oclock + 20'200}, 2'000));
    EXPECT_EQ(record(2).laps, 2);
    EXPECT_TRUE(engine::apply_lap_change(race, 2, {}, {ten_oclock + 30 * s}, 2'000));
    EXPECT_EQ(record(2).laps, 3);
}

TEST_F(StationChanges, TheClosingCrossingMovedBeforeTheStopReopensTheBoat) {
    clock.set(ten_oclock + 40 * s);
    change({}, {ten_oclock + 20 * s});
    stop(ten_oclock + 50 * s);
    clock.set(ten_oclock + 60 * s);
    change({}, {ten_oclock + 55 * s});
    ASSERT_TRUE(record(2).closed);
    // Moved within the stop: still its closing crossing, its finish time from the new moment.
    EXPECT_TRUE(change({ten_oclock + 55 * s}, {ten_oclock + 52 * s}));
    EXPECT_TRUE(record(2).closed);
    EXPECT_EQ(record(2).finish_ms, 2 * s);
    // Moved before the stop: a lap of the running race, and the boat still has to close.
    EXPECT_TRUE(change({ten_oclock + 52 * s}, {ten_oclock + 49 * s}));
    EXPECT_FALSE(record(2).closed);
    EXPECT_EQ(replayed_record(2), own_records()[2]);
}

TEST_F(StationChanges, NothingChangesOutsideARaceOrForAnotherRacer) {
    EXPECT_FALSE(engine::apply_lap_change(race, 4, {}, {ten_oclock + 20 * s}));
    EXPECT_FALSE(change({ten_oclock + 5 * s}, {})) << "no crossing there";
    EXPECT_FALSE(change({}, {ten_oclock - s})) << "before the start";
    stop(ten_oclock + 30 * s);
    engine::cancel_race_data(race);
    EXPECT_FALSE(change({}, {ten_oclock + 20 * s}));
}

TEST_F(StationChanges, ReportsAreJournalledAndComeBackWithTheirMoments) {
    clock.set(ten_oclock + 21 * s);
    engine::journal_station_report(race, 1, 2, ten_oclock + 20 * s, 35, 7);
    engine::journal_station_report(race, 100, 3, ten_oclock + 20'500, 0, 1);
    const Replay r = replayed();
    ASSERT_EQ(r.fault, ReplayFault::none);
    ASSERT_EQ(r.image.reports.size(), 2u);
    EXPECT_EQ(r.image.reports[0], (StationRecord{1, 2, ten_oclock + 20 * s, 35, 7}));
    EXPECT_EQ(r.image.reports[1].station, 100);
    // A restart forgets them with the laps.
    stop(ten_oclock + 30 * s);
    start(ten_oclock + 40 * s);
    EXPECT_TRUE(replayed().image.reports.empty());
}

}  // namespace
}  // namespace journal
