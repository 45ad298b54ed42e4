#include "journal/journal_replay.h"

#include <gtest/gtest.h>

#include "journal_race_fixture.h"

namespace journal {
namespace {

using engine::testing::ten_oclock;
using testing::JournalledRace;
using testing::test_settings;

constexpr int32_t s = 1'000;

class ReplayOfARace : public JournalledRace {
  protected:
    void expect_same_race(Phase phase) {
        const Replay r = replayed();
        EXPECT_EQ(r.fault, ReplayFault::none);
        EXPECT_EQ(r.image.phase, phase);
        const auto own = own_records();
        for (int32_t k = 0; k <= engine::racer_slots; ++k) {
            EXPECT_EQ(r.image.racers[k], own[k]) << "racer " << k;
        }
        EXPECT_EQ(r.image.start_ms, race.race_start_ms.load());
        if (phase != Phase::running) {
            EXPECT_EQ(r.image.stop_ms, race.stop_moment_ms.load());
        }
    }
};

TEST_F(ReplayOfARace, MergedAndClosingCrossingsThenTheConfirmation) {
    arm_with(test_settings(4, 5 * s, 60 * s));
    start(ten_oclock);
    lap(1, ten_oclock + 10 * s);
    cross(2, ten_oclock + 11 * s);
    cross(2, ten_oclock + 17 * s);  // before the lap worker ran: one lap to 17 s
    worker.scan();
    lap(1, ten_oclock + 12 * s);  // too soon: refused, not journalled
    lap(1, ten_oclock + 21 * s);
    lap(3, ten_oclock + 59 * s);
    finish(ten_oclock + 60 * s);
    lap(1, ten_oclock + 63 * s);    // closes racer 1, 3 s after the finish
    lap(1, ten_oclock + 70 * s);    // after its closing crossing: refused
    cross(3, ten_oclock + 66 * s);  // closing, counted by the confirmation itself
    confirm();
    expect_same_race(Phase::confirmed);
    EXPECT_EQ(replayed().image.racers[1].finish_ms, 3 * s);
    EXPECT_EQ(replayed().image.racers[3].finish_ms, 6 * s);
    EXPECT_EQ(replayed().image.racers[2].laps, 1);
    EXPECT_EQ(replayed().image.racers[2].lap_ms[1], 17 * s);
}

TEST_F(ReplayOfARace, StopClosingCrossingsAndRestartFromZero) {
    arm_with(test_settings(3, 2 * s));
    start(ten_oclock);
    lap(1, ten_oclock + 5 * s);
    lap(2, ten_oclock + 6 * s);
    stop(ten_oclock + 8 * s);
    lap(1, ten_oclock + 9 * s);  // closing
    expect_same_race(Phase::stopped);
    start(ten_oclock + 20 * s);
    lap(3, ten_oclock + 30 * s);
    expect_same_race(Phase::running);
    EXPECT_EQ(replayed().image.racers[1].laps, 0) << "the restart cleared the laps";
}

TEST_F(ReplayOfARace, ALapCountedBeforeARestartStaysInTheRaceItBelongsTo) {
    arm_with(test_settings(2, 2 * s));
    start(ten_oclock);
    cross(1, ten_oclock + 5 * s);
    stop(ten_oclock + 6 * s);
    worker.scan();  // counted while stopped: still a lap of the first start
    start(ten_oclock + 10 * s);
    lap(1, ten_oclock + 15 * s);
    expect_same_race(Phase::running);
}

TEST_F(ReplayOfARace, ACancelledRaceIsFinished) {
    arm_with(test_settings(2));
    start(ten_oclock);
    lap(1, ten_oclock + 10 * s);
    stop(ten_oclock + 11 * s);
    engine::cancel_race_data(race);
    const Replay r = replayed();
    EXPECT_EQ(r.fault, ReplayFault::none);
    EXPECT_EQ(r.image.phase, Phase::cancelled);
    EXPECT_FALSE(unfinished(r.image.phase));
}

TEST_F(ReplayOfARace, AnArmedRaceWithoutAStart) {
    arm_with(test_settings(5));
    const Replay r = replayed();
    EXPECT_EQ(r.image.phase, Phase::armed);
    EXPECT_TRUE(unfinished(r.image.phase));
    EXPECT_EQ(r.image.settings.racer_count, 5);
    EXPECT_EQ(r.image.settings.class_text, test_settings(5).class_text);
}

TEST_F(ReplayOfARace, AHundredAndTwentyLapsAndTheClosingCrossingBeyond) {
    arm_with(test_settings(1, 0, 3'000 * s));
    start(ten_oclock);
    for (int32_t n = 1; n <= engine::max_laps + 2; ++n) lap(1, ten_oclock + n * 10 * s);
    finish(ten_oclock + 3'000 * s);
    lap(1, ten_oclock + 3'004 * s);
    expect_same_race(Phase::finished);
    EXPECT_EQ(replayed().image.racers[1].laps, engine::max_laps);
    EXPECT_TRUE(replayed().image.racers[1].closed);
}

TEST_F(ReplayOfARace, ARaceAcrossMidnight) {
    arm_with(test_settings(2, 5 * s));
    start(platform::ms_per_day - 7 * s);
    lap(1, platform::ms_per_day - 1 * s);
    lap(1, 9 * s);
    expect_same_race(Phase::running);
    EXPECT_EQ(replayed().image.racers[1].lap_ms[2], 10 * s);
}

// Damaged journals: the replay keeps every record before the first that does
// not fit and says why it stopped.
struct BadRecord {
    const char* name;
    void (*spoil)(Record& r);
    RecordKind kind;  // the first record of this kind is spoiled
    ReplayFault fault;
};

void PrintTo(const BadRecord& c, std::ostream* os) {
    *os << c.name;
}

const BadRecord bad_records[] = {
    {"racer_above_count", [](Record& r) { r.racer = 3; }, RecordKind::lap,
     ReplayFault::racer_out_of_range},
    {"racer_zero", [](Record& r) { r.racer = 0; }, RecordKind::lap,
     ReplayFault::racer_out_of_range},
    {"racer_far_out", [](Record& r) { r.racer = 1'000'000; }, RecordKind::lap,
     ReplayFault::racer_out_of_range},
    {"lap_121", [](Record& r) { r.lap = 121; }, RecordKind::lap, ReplayFault::too_many_laps},
    {"lap_skipped", [](Record& r) { r.lap = 2; }, RecordKind::lap, ReplayFault::out_of_order},
    {"lap_time_not_the_crossings", [](Record& r) { r.lap_ms += 1; }, RecordKind::lap,
     ReplayFault::time_out_of_range},
    {"moment_past_midnight", [](Record& r) { r.moment_ms = platform::ms_per_day; }, RecordKind::lap,
     ReplayFault::time_out_of_range},
    {"negative_moment", [](Record& r) { r.moment_ms = -1; }, RecordKind::start,
     ReplayFault::time_out_of_range},
    {"finish_before_its_time", [](Record& r) { r.moment_ms -= 1; }, RecordKind::finish,
     ReplayFault::out_of_order},
    {"finish_ms_not_the_crossings", [](Record& r) { r.finish_ms += 10; }, RecordKind::close,
     ReplayFault::time_out_of_range},
    {"a_second_arm", [](Record& r) { r = arm_record(test_settings(2), r.wall_ms); },
     RecordKind::stop, ReplayFault::out_of_order},
    {"stop_becomes_confirm", [](Record& r) { r.kind = RecordKind::confirm; }, RecordKind::stop,
     ReplayFault::out_of_order},
    {"twelve_hundred_racers_armed", [](Record& r) { r.settings.racer_count = 1'200; },
     RecordKind::arm, ReplayFault::time_out_of_range},
    {"start_becomes_arm_less", [](Record& r) { r.kind = RecordKind::lap; }, RecordKind::arm,
     ReplayFault::no_arm},
};

class DamagedRecord : public JournalledRace, public ::testing::WithParamInterface<BadRecord> {};

TEST_P(DamagedRecord, StopsBeforeItWithTheRaceSoFar) {
    arm_with(test_settings(2, 2 * s, 30 * s));
    start(ten_oclock);
    lap(1, ten_oclock + 5 * s);
    lap(2, ten_oclock + 6 * s);
    stop(ten_oclock + 8 * s);
    lap(1, ten_oclock + 9 * s);  // closing, 1 s after the stop
    start(ten_oclock + 10 * s);
    lap(2, ten_oclock + 15 * s);
    finish(ten_oclock + 40 * s);
    lap(1, ten_oclock + 41 * s);
    std::vector<Record> records = sink.records();
    ASSERT_EQ(replay(records).fault, ReplayFault::none);
    std::size_t bad = records.size();
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (records[i].kind == GetParam().kind) {
            bad = i;
            break;
        }
    }
    ASSERT_LT(bad, records.size());
    const std::vector<Record> before(records.begin(), records.begin() + static_cast<long>(bad));
    GetParam().spoil(records[bad]);

    const Replay r = replay(records);
    EXPECT_EQ(r.fault, GetParam().fault);
    EXPECT_EQ(r.applied, static_cast<int32_t>(bad));
    const Replay expected = replay(before);
    EXPECT_EQ(r.image.phase, expected.image.phase);
    for (int32_t k = 0; k <= engine::racer_slots; ++k) {
        EXPECT_EQ(r.image.racers[k], expected.image.racers[k]) << "racer " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Journal, DamagedRecord, ::testing::ValuesIn(bad_records),
                         [](const ::testing::TestParamInfo<BadRecord>& info) {
                             return std::string(info.param.name);
                         });

TEST(Replay, ACrossingBeforeTheStartIsOutOfOrder) {
    std::vector<Record> records = {arm_record(test_settings(2), 1)};
    Record lap;
    lap.kind = RecordKind::lap;
    lap.racer = 1;
    lap.lap = 1;
    records.push_back(lap);
    const Replay r = replay(records);
    EXPECT_EQ(r.fault, ReplayFault::out_of_order);
    EXPECT_EQ(r.applied, 1);
    EXPECT_EQ(r.image.phase, Phase::armed);
}

TEST_F(ReplayOfARace, ACorrectionIsReadButNotReplayedYet) {
    arm_with(test_settings(2, 2 * s));
    start(ten_oclock);
    lap(1, ten_oclock + 5 * s);
    std::vector<Record> records = sink.records();
    Record correction;
    correction.kind = RecordKind::correction;
    correction.outcome = "remove_last";
    correction.racer = 1;
    records.push_back(correction);
    const Replay r = replay(records);
    EXPECT_EQ(r.fault, ReplayFault::unsupported);
    EXPECT_EQ(r.applied, static_cast<int32_t>(records.size()) - 1);
    EXPECT_EQ(r.image.racers[1].laps, 1) << "the race up to the correction";
}

TEST(Replay, NoRecordsNoRace) {
    const Replay r = replay({});
    EXPECT_EQ(r.image.phase, Phase::none);
    EXPECT_FALSE(unfinished(r.image.phase));
}

}  // namespace
}  // namespace journal
