/*
 * Checks that a journal, replayed record by record, rebuilds the same race that wrote it. The
 * tests drive a live race through the fixture, whose actions post records to a sink, then replay
 * those records and compare the resulting image with the race's own records. A second group spoils
 * a single record and expects the replay to stop just before it, name the fault and keep the race
 * as the earlier records left it. A third runs scripted corrections, undo and redo included, and
 * also compares the correction history, since undo has to go on working after a restore. Crossings
 * can wait until the lap worker scans them, so the order of crossing, scan, stop and correction is
 * part of what is tested.
 */
#include "journal/journal_replay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include "journal/journal_restore.h"
#include "journal_race_fixture.h"

namespace journal {
namespace {

using engine::testing::ten_oclock;
using testing::JournalledRace;
using testing::test_settings;

// Moments and durations are in milliseconds, so 5 * s is 5'000 ms and a moment reads as the start
// plus whole seconds.
constexpr int32_t s = 1'000;

// Adds the central comparison to the journalled race: the replayed image against the live race,
// which serves as the reference instead of hand-written expectations.
class ReplayOfARace : public JournalledRace {
  protected:
    // Replays what has been journalled so far, so it can be called several times within one race,
    // as after a stop and again after the restart. It reads the live race as it stands: a crossing
    // still waiting for the lap worker is in neither side until it is counted.
    void expect_same_race(Phase phase) {
        const Replay r = replayed();
        EXPECT_EQ(r.fault, ReplayFault::none);
        EXPECT_EQ(r.image.phase, phase);
        const auto own = own_records();
        // The bound is inclusive because racers are numbered from 1; slot 0 is compared along with
        // them and must match as well. Slots beyond the armed racer count are checked too, so a
        // record applied to the wrong slot shows up.
        for (int32_t k = 0; k <= engine::racer_slots; ++k) {
            EXPECT_EQ(r.image.racers[k], own[k]) << "racer " << k;
        }
        EXPECT_EQ(r.image.start_ms, race.race_start_ms.load());
        // A running race has no stop to compare, so the stop moment counts in the other phases
        // alone.
        if (phase != Phase::running) {
            EXPECT_EQ(r.image.stop_ms, race.stop_moment_ms.load());
        }
    }
};

// With a shortest lap of 5 s, the crossing at 12 s comes 2 s after the one at 10 s and is refused,
// while 21 s gives an 11 s lap. The refused crossings must leave no trace in the replay, and racer
// 3's closing crossing, which no scan has counted, must still reach the journal through the
// confirmation.
TEST_F(ReplayOfARace, MergedAndClosingCrossingsThenTheConfirmation) {
    arm_with(test_settings(4, 5 * s, 300 * s));
    start(ten_oclock);
    lap(1, ten_oclock + 10 * s);
    cross(2, ten_oclock + 11 * s);
    cross(2, ten_oclock + 17 * s);  // before the lap worker ran: one lap to 17 s
    worker.scan();
    lap(1, ten_oclock + 12 * s);  // too soon: refused, not journalled
    lap(1, ten_oclock + 21 * s);
    lap(3, ten_oclock + 299 * s);
    finish(ten_oclock + 300 * s);
    lap(1, ten_oclock + 303 * s);    // closes racer 1, 3 s after the finish
    lap(1, ten_oclock + 310 * s);    // after its closing crossing: refused
    cross(3, ten_oclock + 306 * s);  // closing, counted by the confirmation itself
    confirm();
    expect_same_race(Phase::confirmed);
    // A closing time is measured from the finish, not from the last crossing: 303 s - 300 s = 3 s,
    // and for racer 3 306 s - 300 s = 6 s.
    EXPECT_EQ(replayed().image.racers[1].finish_ms, 3 * s);
    EXPECT_EQ(replayed().image.racers[3].finish_ms, 6 * s);
    EXPECT_EQ(replayed().image.racers[2].laps, 1);
    // The first lap is measured from the start. The crossings at 11 s and 17 s became one lap that
    // ends at the later one, so it lasts 17 s.
    EXPECT_EQ(replayed().image.racers[2].lap_ms[1], 17 * s);
}

// The same race object is started twice. The journal then holds two starts, and the replay has to
// drop the laps and closings of the first when it meets the second, while the arming settings stay
// in force.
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

// The lap is counted after the stop although its crossing at 5 s came before the stop at 6 s. The
// replay therefore has to accept a lap record that follows a stop record and judge it by its
// moment, then clear it at the restart so that only the crossing at 15 s is left.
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

// A cancelled race must not be offered as one to go on with: its phase is none of those that
// unfinished() accepts, although it was stopped and never confirmed.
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

// An arm record alone is enough for an unfinished race, and its settings have to come back from
// the journal, since no later record repeats them here.
TEST_F(ReplayOfARace, AnArmedRaceWithoutAStart) {
    arm_with(test_settings(5));
    const Replay r = replayed();
    EXPECT_EQ(r.image.phase, Phase::armed);
    EXPECT_TRUE(unfinished(r.image.phase));
    EXPECT_EQ(r.image.settings.racer_count, 5);
    EXPECT_EQ(r.image.settings.class_text, test_settings(5).class_text);
}

// The lap arrays have an end, and crossings beyond it must neither add laps nor break the replay.
// The closing crossing after the finish still closes the racer, though it has no lap slot of its
// own.
TEST_F(ReplayOfARace, AHundredAndTwentyLapsAndTheClosingCrossingBeyond) {
    arm_with(test_settings(1, 0, 1'080 * s));
    start(ten_oclock);
    // Runs two crossings past the limit. With a lap every 8 s and a limit of 120 the last comes at
    // 976 s, well before the finish at 1'080 s, so it is the lap limit and not the time that holds
    // them back.
    for (int32_t n = 1; n <= engine::max_laps + 2; ++n) lap(1, ten_oclock + n * 8 * s);
    finish(ten_oclock + 1'080 * s);
    lap(1, ten_oclock + 1'084 * s);
    expect_same_race(Phase::finished);
    EXPECT_EQ(replayed().image.racers[1].laps, engine::max_laps);
    EXPECT_TRUE(replayed().image.racers[1].closed);
}

// Covers the edge where a racer has full lap arrays and a closing crossing that did not fit in
// them. Removing lap 120 frees a slot that this crossing then takes, and restoring has to reverse
// that; the replay must follow both steps exactly.
TEST_F(ReplayOfARace, Lap120RemovedAfterAClosingCrossingBeyondAndPutBack) {
    arm_with(test_settings(2, 0, 1'080 * s));
    start(ten_oclock);
    for (int32_t n = 1; n <= engine::max_laps; ++n) lap(1, ten_oclock + n * 8 * s);
    stop(ten_oclock + 1'000 * s);
    lap(1, ten_oclock + 1'003 * s);  // closing, beyond the arrays
    ASSERT_TRUE(correct(engine::CorrectionKind::remove_last, 1));
    expect_same_race(Phase::stopped);
    // Slot 120 held the crossing at 960 s. After its removal the closing crossing at 1'003 s
    // stands there instead.
    EXPECT_EQ(replayed().image.racers[1].pass_ms[engine::max_laps], ten_oclock + 1'003 * s);
    ASSERT_TRUE(correct(engine::CorrectionKind::restore_removed, 1));
    expect_same_race(Phase::stopped);
}

// Moments are milliseconds of the day and start again from 0 at midnight, so a later crossing can
// have the smaller number.
TEST_F(ReplayOfARace, ARaceAcrossMidnight) {
    arm_with(test_settings(2, 5 * s));
    start(platform::ms_per_day - 7 * s);
    lap(1, platform::ms_per_day - 1 * s);
    lap(1, 9 * s);
    expect_same_race(Phase::running);
    // The crossings are 1 s before midnight and 9 s after it: the lap is 1 + 9 = 10 s, where a
    // plain subtraction would give a negative time.
    EXPECT_EQ(replayed().image.racers[1].lap_ms[2], 10 * s);
}

// Damaged journals: the replay keeps every record before the first that does
// not fit and says why it stopped.
struct BadRecord {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture; whatever they need
    // they take from the record itself.
    void (*spoil)(Record& r);
    RecordKind kind;  // the first record of this kind is spoiled
    // What the replay must report for the spoiled record. Where a record could be wrong in several
    // ways, the spoiling leaves the other fields valid so that this fault is the one met.
    ReplayFault fault;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct. It has to stay in the namespace of BadRecord.
void PrintTo(const BadRecord& c, std::ostream* os) {
    *os << c.name;
}

// Each entry is applied to the race built in the DamagedRecord test, which has two racers, so
// racer 3 is already out of range. Derived values must agree with the crossings: the first lap
// takes 5'000 ms and 5'001 is refused. The finish falls exactly 300 s after the second start, so
// one millisecond less puts it before its time. The second arm record keeps the old wall time,
// which leaves its place in the order as the thing that is wrong.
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
    // No clock reads these: an overflow waits in every difference taken from them.
    {"wall_time_least", [](Record& r) { r.wall_ms = std::numeric_limits<int64_t>::min(); },
     RecordKind::lap, ReplayFault::time_out_of_range},
    {"wall_time_greatest", [](Record& r) { r.wall_ms = std::numeric_limits<int64_t>::max(); },
     RecordKind::stop, ReplayFault::time_out_of_range},
    {"wall_time_before_1970", [](Record& r) { r.wall_ms = -1; }, RecordKind::arm,
     ReplayFault::time_out_of_range},
    {"twelve_hundred_racers_armed", [](Record& r) { r.settings.racer_count = 1'200; },
     RecordKind::arm, ReplayFault::bad_settings},
    // An arm record holds only what the parameters dialog can give: its texts name files.
    {"class_token_a_path", [](Record& r) { r.settings.class_token = "../../../tmp/x/evil"; },
     RecordKind::arm, ReplayFault::bad_settings},
    {"heat_token_of_no_heat", [](Record& r) { r.settings.heat_token = "Race9"; }, RecordKind::arm,
     ReplayFault::bad_settings},
    {"group_token_with_a_slash", [](Record& r) { r.settings.group_token = "Group2/x"; },
     RecordKind::arm, ReplayFault::bad_settings},
    {"heat_text_with_a_line_break", [](Record& r) { r.settings.heat_text += "\r\nForged line"; },
     RecordKind::arm, ReplayFault::bad_settings},
    {"class_text_a_formula", [](Record& r) { r.settings.class_text = "=1+1"; }, RecordKind::arm,
     ReplayFault::bad_settings},
    {"class_text_of_another_class", [](Record& r) { r.settings.class_text = "Моно, 6 мин"; },
     RecordKind::arm, ReplayFault::bad_settings},
    {"duration_not_the_classes", [](Record& r) { r.settings.race_duration_ms = 30'000; },
     RecordKind::arm, ReplayFault::bad_settings},
    {"thirteen_racers", [](Record& r) { r.settings.racer_count = 13; }, RecordKind::arm,
     ReplayFault::bad_settings},
    {"no_racers", [](Record& r) { r.settings.racer_count = 0; }, RecordKind::arm,
     ReplayFault::bad_settings},
    {"min_lap_not_whole_seconds", [](Record& r) { r.settings.min_lap_ms = 1'500; }, RecordKind::arm,
     ReplayFault::bad_settings},
    {"month_thirteen", [](Record& r) { r.settings.event_datetime.month = 13; }, RecordKind::arm,
     ReplayFault::bad_settings},
    {"start_becomes_arm_less", [](Record& r) { r.kind = RecordKind::lap; }, RecordKind::arm,
     ReplayFault::no_arm},
    // The first correction moves racer 1's only crossing to racer 2, who has none yet.
    {"correction_racer_above_count", [](Record& r) { r.racer = 3; }, RecordKind::correction,
     ReplayFault::racer_out_of_range},
    {"correction_racer_zero", [](Record& r) { r.racer = 0; }, RecordKind::correction,
     ReplayFault::racer_out_of_range},
    {"correction_to_racer_above_count", [](Record& r) { r.to_racer = 3; }, RecordKind::correction,
     ReplayFault::racer_out_of_range},
    {"correction_to_itself", [](Record& r) { r.to_racer = r.racer; }, RecordKind::correction,
     ReplayFault::racer_out_of_range},
    {"correction_move_to_nobody", [](Record& r) { r.to_racer = 0; }, RecordKind::correction,
     ReplayFault::racer_out_of_range},
    {"correction_removal_with_a_to_racer", [](Record& r) { r.outcome = "remove_last"; },
     RecordKind::correction, ReplayFault::racer_out_of_range},
    {"correction_removal_without_laps",
     [](Record& r) {
         r.outcome = "remove_last";
         r.racer = 2;
         // A removal that names a second racer is a fault of its own, racer_out_of_range. Clearing
         // the field leaves racer 2's lack of laps as the one thing that does not fit.
         r.to_racer = 0;
     },
     RecordKind::correction, ReplayFault::out_of_order},
    {"correction_restore_with_nothing_removed",
     [](Record& r) {
         r.outcome = "restore_removed";
         // Cleared for the same reason as in the removal: the record must fail because racer 1 has
         // nothing removed, not because of its racers.
         r.to_racer = 0;
     },
     RecordKind::correction, ReplayFault::out_of_order},
    {"correction_move_from_a_racer_without_laps", [](Record& r) { std::swap(r.racer, r.to_racer); },
     RecordKind::correction, ReplayFault::out_of_order},
    {"correction_of_no_known_operation", [](Record& r) { r.outcome = "remove_all"; },
     RecordKind::correction, ReplayFault::out_of_order},
    {"correction_before_the_start",
     [](Record& r) {
         // Turns the start itself into a correction, so the race before it is only armed. The
         // racer is set within range to keep the order as the reason for the refusal.
         r.kind = RecordKind::correction;
         r.outcome = "remove_last";
         r.racer = 1;
     },
     RecordKind::start, ReplayFault::out_of_order},
    {"correction_after_the_confirmation",
     [](Record& r) {
         // The protocol record is the one posted after the confirmation, so changing it places a
         // correction in a race that is already confirmed.
         r.kind = RecordKind::correction;
         r.outcome = "restore_removed";
         r.racer = 2;
     },
     RecordKind::protocol, ReplayFault::out_of_order},
};

// JournalledRace is already a GoogleTest fixture, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second test base.
class DamagedRecord : public JournalledRace, public ::testing::WithParamInterface<BadRecord> {};

// The race is long enough to contain every record kind the table spoils: arm, start, lap,
// correction, stop, close, finish and protocol. Removing a step here, or putting another of the
// same kind before it, changes which record the cases hit and can change the fault they meet.
TEST_P(DamagedRecord, StopsBeforeItWithTheRaceSoFar) {
    arm_with(test_settings(2, 2 * s, 300 * s));
    start(ten_oclock);
    lap(1, ten_oclock + 5 * s);
    // Has to remain the first correction: the table's correction cases rely on racer 1 giving its
    // single crossing to racer 2.
    ASSERT_TRUE(correct(engine::CorrectionKind::move_last, 1, 2));
    lap(2, ten_oclock + 8 * s);
    stop(ten_oclock + 9 * s);
    lap(1, ten_oclock + 10 * s);  // closing, 1 s after the stop
    ASSERT_TRUE(correct(engine::CorrectionKind::remove_last, 2));
    start(ten_oclock + 12 * s);
    lap(2, ten_oclock + 15 * s);
    // The duration runs from the second start: 12 s + 300 s = 312 s.
    finish(ten_oclock + 312 * s);
    lap(1, ten_oclock + 313 * s);
    ASSERT_TRUE(correct(engine::CorrectionKind::remove_last, 1));
    lap(2, ten_oclock + 314 * s);
    confirm();
    // The protocol record the scoreboard adds after the confirmation.
    Record protocol;
    protocol.kind = RecordKind::protocol;
    protocol.outcome = "written";
    protocol.file_name = "race.txt";
    // The sequence number is taken from the race's own counter, so the record gets a number after
    // those the race has already posted.
    sink.post_record(race.event_seq.fetch_add(1), protocol);
    std::vector<Record> records = sink.records();
    // The undamaged journal has to replay without a fault first; otherwise a fault found later
    // might not come from the spoiling.
    ASSERT_EQ(replay(records).fault, ReplayFault::none);
    // Starts at the size, meaning not found. The assertion after the search turns a kind missing
    // from this race into a test failure instead of an access past the end.
    std::size_t bad = records.size();
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (records[i].kind == GetParam().kind) {
            bad = i;
            break;
        }
    }
    ASSERT_LT(bad, records.size());
    // Copied before the spoiling: these are the records that must still count. Iterator arithmetic
    // is signed, hence the cast.
    const std::vector<Record> before(records.begin(), records.begin() + static_cast<long>(bad));
    GetParam().spoil(records[bad]);

    const Replay r = replay(records);
    EXPECT_EQ(r.fault, GetParam().fault);
    // The index of the spoiled record equals the number of records before it: if it is at index 2,
    // records 0 and 1 were applied.
    EXPECT_EQ(r.applied, static_cast<int32_t>(bad));
    // Replaying the good part alone gives the expected image, so any half-applied change from the
    // spoiled record shows as a difference.
    const Replay expected = replay(before);
    EXPECT_EQ(r.image.phase, expected.image.phase);
    for (int32_t k = 0; k <= engine::racer_slots; ++k) {
        EXPECT_EQ(r.image.racers[k], expected.image.racers[k]) << "racer " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Journal, DamagedRecord, ::testing::ValuesIn(bad_records),
                         [](const ::testing::TestParamInfo<BadRecord>& info) {
                             // The name becomes part of the test's name, so it must be unique
                             // within the table and hold only letters, digits and underscores.
                             return std::string(info.param.name);
                         });

// Built by hand, without a live race, because the journal needed here has a lap straight after the
// arm record. One record is applied, so the image stays armed.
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

// The sheet's corrections and the undo, each damaged in turn in a race that has them all.
struct BadCorrection {
    const char* name;
    const char* operation;  // the first correction record of this operation is spoiled
    // Changes one record in place; the search has already matched its operation, so a case may
    // change the outcome too, as the redo without an undo does.
    void (*spoil)(Record&);
    ReplayFault fault;
};

void PrintTo(const BadCorrection& c, std::ostream* os) {
    *os << c.name;
}

// At the records spoiled here, racer 1 has crossings at 10, 20 and 30 s, the second is removed,
// one is added at 25 s and the first is moved to racer 2. The first undo record concerns that move
// and the redo record the crossing at 25 s. A correction record has to agree with the laps or the
// history at that point in number, moment and racer; a mismatch counts as out of order, and an
// impossible racer as out of range.
const BadCorrection bad_corrections[] = {
    {"remove_at_another_moment", "remove_at", [](Record& r) { r.moment_ms += 1; },
     ReplayFault::out_of_order},
    {"remove_at_beyond_the_laps", "remove_at", [](Record& r) { r.lap = 9; },
     ReplayFault::out_of_order},
    {"remove_at_with_a_to_racer", "remove_at", [](Record& r) { r.to_racer = 2; },
     ReplayFault::racer_out_of_range},
    {"add_at_an_existing_crossing", "add_at", [](Record& r) { r.moment_ms = ten_oclock + 30 * s; },
     ReplayFault::out_of_order},
    {"add_at_the_start", "add_at", [](Record& r) { r.moment_ms = ten_oclock; },
     ReplayFault::out_of_order},
    {"add_at_past_midnight", "add_at", [](Record& r) { r.moment_ms = platform::ms_per_day; },
     ReplayFault::time_out_of_range},
    {"move_at_to_itself", "move_at", [](Record& r) { r.to_racer = r.racer; },
     ReplayFault::racer_out_of_range},
    {"move_at_of_a_crossing_it_lacks", "move_at",
     [](Record& r) {
         // The record moves racer 1's crossing at 10 s to racer 2. With the two exchanged, both
         // racers are still in range, but racer 2 has no such crossing to give.
         r.racer = 2;
         r.to_racer = 1;
     },
     ReplayFault::out_of_order},
    {"undo_of_another_racer", "undo", [](Record& r) { std::swap(r.racer, r.to_racer); },
     ReplayFault::out_of_order},
    {"undo_of_another_crossing", "undo", [](Record& r) { r.moment_ms += s; },
     ReplayFault::out_of_order},
    {"redo_before_any_undo", "undo", [](Record& r) { r.outcome = "redo"; },
     ReplayFault::out_of_order},
    {"redo_of_another_crossing", "redo", [](Record& r) { r.moment_ms -= s; },
     ReplayFault::out_of_order},
    {"undo_of_nobody", "undo", [](Record& r) { r.racer = 0; }, ReplayFault::racer_out_of_range},
};

class DamagedCorrection : public JournalledRace,
                          public ::testing::WithParamInterface<BadCorrection> {};

// Works like the DamagedRecord test, but picks the record by its operation, since all the cases
// are corrections, and also compares the correction history that a later undo depends on.
TEST_P(DamagedCorrection, StopsBeforeItWithTheRaceSoFar) {
    using engine::CorrectionKind;
    arm_with(test_settings(2, 2 * s, 300 * s));
    start(ten_oclock);
    lap(1, ten_oclock + 10 * s);
    lap(1, ten_oclock + 20 * s);
    lap(1, ten_oclock + 30 * s);
    ASSERT_TRUE(correct_crossing(CorrectionKind::remove_at, 1, 2));
    engine::Correction add;
    add.kind = CorrectionKind::add_at;
    add.racer = 1;
    add.moment_ms = ten_oclock + 25 * s;
    ASSERT_TRUE(engine::apply_correction(race, add));
    ASSERT_TRUE(correct_crossing(CorrectionKind::move_at, 1, 1, 2));
    // The call names no racer, because undo takes back the latest correction whoever it concerned.
    // The journal record does name one: the table expects an undo record with racer 0 to be
    // refused. The first undo returns the moved crossing, the second takes out the one added at 25
    // s and the redo puts that back.
    ASSERT_TRUE(correct(CorrectionKind::undo, 0));
    ASSERT_TRUE(correct(CorrectionKind::undo, 0));
    ASSERT_TRUE(correct(CorrectionKind::redo, 0));
    lap(2, ten_oclock + 40 * s);
    std::vector<Record> records = sink.records();
    ASSERT_EQ(replay(records).fault, ReplayFault::none);
    std::size_t bad = records.size();
    for (std::size_t i = 0; i < records.size(); ++i) {
        // Both are compared because the outcome text only identifies an operation within
        // correction records.
        if (records[i].kind == RecordKind::correction &&
            records[i].outcome == GetParam().operation) {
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
    for (int32_t k = 0; k <= engine::racer_slots; ++k) {
        EXPECT_EQ(r.image.racers[k], expected.image.racers[k]) << "racer " << k;
    }
    // Laps can agree while the undo history differs, so the history is checked separately.
    EXPECT_EQ(r.image.corrections, expected.image.corrections);
}

INSTANTIATE_TEST_SUITE_P(Journal, DamagedCorrection, ::testing::ValuesIn(bad_corrections),
                         [](const ::testing::TestParamInfo<BadCorrection>& info) {
                             return std::string(info.param.name);
                         });

// An undo journalled before a crash is undone after the restore too, and the
// next undo still finds its crossing on the new run's clock.
TEST_F(ReplayOfARace, UndoGoesOnAfterARestoreOntoAnotherClock) {
    using engine::CorrectionKind;
    arm_with(test_settings(2, 2 * s, 1'080 * s));
    start(ten_oclock);
    lap(1, ten_oclock + 10 * s);
    lap(1, ten_oclock + 13 * s);
    lap(1, ten_oclock + 20 * s);
    // Moves the crossing at 13 s to racer 2. The removal of the one at 10 s is undone next, so at
    // the crash one correction is done, the move, and one is waiting to be redone.
    ASSERT_TRUE(correct_crossing(CorrectionKind::move_at, 1, 2, 2));
    ASSERT_TRUE(correct_crossing(CorrectionKind::remove_at, 1, 1));
    ASSERT_TRUE(correct(CorrectionKind::undo, 0));
    RaceImage image = replayed().image;
    ASSERT_EQ(image.corrections.done, 1u);
    // One hour, 3'600'000 ms, between the old clock and the new. The shift has to reach the
    // moments kept in the correction history as well as the laps, or the undo would look for the
    // crossing at its old moment.
    const int32_t shift = 3'600 * s;
    shift_moments(image, shift);
    engine::RaceData restored;
    journal::restore_race(restored, image);
    // The move is undone on the restored race: racer 1 has its three crossings again.
    ASSERT_TRUE(engine::apply_correction(restored, {CorrectionKind::undo, 0, 0, std::nullopt}));
    std::lock_guard lock(restored.racers_lock);
    EXPECT_EQ(restored.racers[1].laps, 3);
    // The crossing is back in its place as the second of three, at 13 s on the shifted clock.
    EXPECT_EQ(restored.racers[1].pass_ms[2], ten_oclock + 13 * s + shift);
    EXPECT_EQ(restored.racers[2].laps, 0);
    EXPECT_TRUE(restored.corrections.can_redo());
}

// Races with the operator's corrections: the journal gives back the records
// the corrections left, laps counted after them included.
enum class Do {
    lap,
    cross,
    scan,
    stop,
    finish,
    restart,
    remove,
    restore,
    move,
    confirm,
    remove_at,     // crossing n of racer k
    add_at,        // at at_s
    move_at,       // crossing n of racer k to racer `to`
    add_together,  // n crossings of racer k from at_s on, two seconds apart, as one correction
    undo,
    redo,
};

// The tables fill these fields by position, so their order must not change. {Do::move_at, 3, 0, 4,
// 1} reads as crossing 1 of racer 3 to racer 4, with the moment unused.
struct Step {
    Do what;
    int32_t k = 0;
    int32_t at_s = 0;  // seconds after the first start: crossings, stop, finish, restart, adds
    int32_t to = 0;    // move
    // For add_together it is a count instead: how many crossings to add.
    int32_t n = 0;     // the crossing's number: remove_at, move_at
};

struct CorrectedRace {
    const char* name;
    std::vector<Step> steps;
    Phase phase;
    // Undo and redo leave records of their own, refused corrections leave none, and crossings
    // added together leave one record each. Three added together and one added singly make 4;
    // undoing the single one adds 1, undoing the three adds 3 and redoing them 3 more: 11 in all.
    int32_t corrections;  // those that changed a record, so the journal holds them
};

void PrintTo(const CorrectedRace& c, std::ostream* os) {
    *os << c.name;
}

// Four racers, the shortest lap 2 s, a minute's race.
const CorrectedRace corrected_races[] = {
    {"Removal",
     {{Do::lap, 1, 10}, {Do::lap, 1, 20}, {Do::lap, 2, 21}, {Do::remove, 1}},
     Phase::running,
     1},
    {"RemovalThenRestore",
     {{Do::lap, 1, 10}, {Do::lap, 1, 20}, {Do::remove, 1}, {Do::restore, 1}},
     Phase::running,
     2},
    {"TwoRemovalsAndTheLaterPutBack",
     {{Do::lap, 1, 10},
      {Do::lap, 1, 20},
      {Do::lap, 1, 30},
      {Do::remove, 1},
      {Do::remove, 1},
      {Do::restore, 1},
      {Do::restore, 1}},
     Phase::running,
     3},
    {"MoveIntoTheMiddleOfAnotherRacersLaps",
     {{Do::lap, 2, 10},
      {Do::lap, 1, 12},
      {Do::lap, 2, 20},
      {Do::lap, 1, 25},
      {Do::lap, 2, 30},
      {Do::move, 1, 0, 2}},
     Phase::running,
     1},
    {"MoveAndBack",
     {{Do::lap, 1, 10},
      {Do::lap, 2, 15},
      {Do::lap, 1, 18},
      {Do::move, 1, 0, 2},
      {Do::move, 2, 0, 1}},
     Phase::running,
     2},
    {"ClosingCrossingMovedAfterTheFinish",
     {{Do::lap, 1, 20},
      {Do::lap, 2, 25},
      {Do::finish, 0, 300},
      {Do::lap, 1, 303},
      {Do::move, 1, 0, 2}},
     Phase::finished,
     1},
    {"ClosingCrossingMovedThenConfirmed",
     {{Do::lap, 1, 20},
      {Do::lap, 2, 25},
      {Do::finish, 0, 300},
      {Do::lap, 1, 303},
      {Do::move, 1, 0, 2},
      {Do::lap, 1, 306},
      {Do::confirm}},
     Phase::confirmed,
     1},
    {"LapsAfterACorrection",
     {{Do::lap, 1, 10},
      {Do::lap, 1, 20},
      {Do::remove, 1},
      {Do::lap, 1, 24},
      {Do::lap, 1, 31},
      {Do::lap, 3, 33},
      {Do::move, 3, 0, 1},
      {Do::lap, 1, 40}},
     Phase::running,
     2},
    {"WaitingCrossingsCountedByTheCorrection",
     {{Do::lap, 1, 10},
      {Do::cross, 1, 20},
      {Do::cross, 2, 21},
      {Do::move, 1, 0, 2},
      {Do::cross, 1, 30},
      {Do::remove, 1},
      {Do::restore, 1}},
     Phase::running,
     3},
    {"ClosingCrossingRemovedAndTheRacerClosedAgain",
     {{Do::lap, 1, 10}, {Do::stop, 0, 15}, {Do::lap, 1, 18}, {Do::remove, 1}, {Do::lap, 1, 21}},
     Phase::stopped,
     1},
    {"RemovedClosingCrossingPutBack",
     {{Do::lap, 1, 10}, {Do::stop, 0, 15}, {Do::lap, 1, 18}, {Do::remove, 1}, {Do::restore, 1}},
     Phase::stopped,
     2},
    {"RefusedCorrectionsLeaveNoRecord",
     {{Do::lap, 1, 10},
      {Do::restore, 1},
      {Do::remove, 2},
      {Do::lap, 3, 12},
      {Do::stop, 0, 15},
      {Do::lap, 3, 17},
      {Do::lap, 2, 19},
      {Do::move, 2, 0, 3}},
     Phase::stopped,
     0},
    {"CorrectionsOnBothSidesOfARestart",
     {{Do::lap, 1, 10},
      {Do::lap, 1, 20},
      {Do::remove, 1},
      {Do::stop, 0, 25},
      {Do::restart, 0, 30},
      {Do::lap, 1, 40},
      {Do::lap, 2, 42},
      {Do::move, 2, 0, 1}},
     Phase::running,
     2},
    {"AnyCrossingRemovedAddedAndMoved",
     {{Do::lap, 1, 10},
      {Do::lap, 1, 11},  // a double press, buried under the next crossing
      {Do::lap, 1, 20},
      {Do::lap, 2, 22},
      {Do::remove_at, 1, 0, 0, 2},
      {Do::add_at, 2, 15},
      {Do::move_at, 2, 0, 3, 1},
      {Do::lap, 1, 30}},
     Phase::running,
     3},
    {"UndoAndRedoOfEveryKind",
     {{Do::lap, 1, 10},
      {Do::lap, 1, 20},
      {Do::lap, 2, 21},
      {Do::remove, 1},
      {Do::restore, 1},
      {Do::move, 2, 0, 1},
      {Do::remove_at, 1, 0, 0, 1},
      {Do::add_at, 3, 18},
      {Do::move_at, 3, 0, 4, 1},
      {Do::undo},
      {Do::undo},
      {Do::undo},
      {Do::redo},
      {Do::undo},
      {Do::undo},
      {Do::undo},
      {Do::undo},
      {Do::undo},
      {Do::undo},  // nothing left to undo
      {Do::redo}},
     Phase::running,
     15},
    {"UndoAfterLapsCameSince",
     {{Do::lap, 1, 10},
      {Do::lap, 1, 20},
      {Do::remove_at, 1, 0, 0, 1},
      {Do::lap, 1, 30},
      {Do::cross, 1, 40},
      {Do::undo}},
     Phase::running,
     2},
    {"AddedClosingCrossingAfterTheStopUndone",
     {{Do::lap, 1, 10},
      {Do::stop, 0, 15},
      {Do::lap, 3, 18},  // closes racer 3; the clock is on beyond the adds
      {Do::add_at, 1, 17},
      {Do::add_at, 2, 16},
      {Do::undo}},
     Phase::stopped,
     3},
    {"NewCorrectionAfterAnUndoEndsTheRedo",
     {{Do::lap, 1, 10},
      {Do::lap, 1, 20},
      {Do::remove_at, 1, 0, 0, 1},
      {Do::undo},
      {Do::add_at, 1, 5},
      {Do::redo},
      {Do::undo},
      {Do::undo}},
     Phase::running,
     4},
    {"HandCountedCrossingsAddedTogetherUndoneAndRedoneAsOne",
     {{Do::lap, 1, 10},
      {Do::lap, 2, 11},
      {Do::lap, 1, 40},
      {Do::add_together, 1, 16, 0, 3},
      {Do::add_at, 2, 25},
      {Do::undo},
      {Do::undo},  // the three together
      {Do::redo},
      {Do::lap, 1, 50}},
     Phase::running,
     11},
    {"AddedTogetherStayTogetherForTheUndoAfterARestore",
     {{Do::lap, 1, 10}, {Do::stop, 0, 60}, {Do::add_together, 1, 20, 0, 4}},
     Phase::stopped,
     4},
};

// Combines the comparison of ReplayOfARace with a script per case, so that one test body serves
// all the corrected races.
class CorrectionsReplayed : public ReplayOfARace,
                            public ::testing::WithParamInterface<CorrectedRace> {
  protected:
    // Carries out one step on the live race. Steps that take no moment ignore t, which is then
    // just the start.
    void run(const Step& step) {
        using engine::CorrectionKind;
        const int32_t t = ten_oclock + step.at_s * s;
        switch (step.what) {
            // A lap is counted at once, whereas a cross waits until a scan, a correction or the
            // confirmation counts it. The scripts use the difference to put waiting crossings in
            // front of a correction.
            case Do::lap:
                lap(step.k, t);
                break;
            case Do::cross:
                cross(step.k, t);
                break;
            case Do::scan:
                worker.scan();
                break;
            case Do::stop:
                stop(t);
                break;
            case Do::finish:
                finish(t);
                break;
            case Do::restart:
                start(t);
                break;
            // The result is not checked here, since some scripts ask for corrections that must be
            // refused; the number of correction records at the end shows whether the right ones
            // went through.
            case Do::remove:
                correct(CorrectionKind::remove_last, step.k);
                break;
            case Do::restore:
                correct(CorrectionKind::restore_removed, step.k);
                break;
            case Do::move:
                correct(CorrectionKind::move_last, step.k, step.to);
                break;
            case Do::confirm:
                confirm();
                break;
            // Both name an existing crossing by its number, so they share a call. For a removal
            // step.to keeps its default 0, meaning no second racer.
            case Do::remove_at:
            case Do::move_at:
                correct_crossing(step.what == Do::remove_at ? CorrectionKind::remove_at
                                                            : CorrectionKind::move_at,
                                 step.k, step.n, step.to);
                break;
            // An added crossing has no number yet and is given by its moment. No script has an add
            // that should be refused, so a refusal fails the test on the spot.
            case Do::add_at: {
                engine::Correction c;
                c.kind = CorrectionKind::add_at;
                c.racer = step.k;
                c.moment_ms = t;
                EXPECT_EQ(engine::try_correction(race, c).result,
                          engine::CorrectionResult::applied);
                break;
            }
            case Do::add_together: {
                std::vector<int32_t> moments;
                // Two seconds apart, the shortest lap of these races: three crossings from 16 s
                // fall at 16, 18 and 20 s.
                for (int32_t i = 0; i < step.n; ++i) moments.push_back(t + 2 * i * s);
                const std::vector<engine::Correction> cs =
                    engine::added_crossings(step.k, moments, ten_oclock, std::nullopt);
                // Handed over in one call, which makes them a single step for undo and redo,
                // though the journal holds a record for each.
                EXPECT_EQ(engine::try_corrections(race, cs).result,
                          engine::CorrectionResult::applied);
                break;
            }
            case Do::undo:
                correct(CorrectionKind::undo, 0);
                break;
            case Do::redo:
                correct(CorrectionKind::redo, 0);
                break;
        }
    }
};

// Checks three things after the script: the racers' records and phase, the history that undo needs
// after a restore, and the number of corrections journalled. The last catches a refused correction
// that left a record, which the first two might not show.
TEST_P(CorrectionsReplayed, TheImageIsTheRaceItsOwnRecords) {
    arm_with(test_settings(4, 2 * s, 300 * s));
    start(ten_oclock);
    for (const Step& step : GetParam().steps) run(step);
    worker.scan();  // crossings still waiting are counted, as the race goes on
    expect_same_race(GetParam().phase);
    {
        // The live history is shared under racers_lock, so it is held for the comparison and
        // released at the end of the block.
        std::lock_guard lock(race.racers_lock);
        EXPECT_EQ(replayed().image.corrections, race.corrections) << "undo goes on after a restore";
    }
    const std::vector<Record> records = sink.records();
    EXPECT_EQ(std::count_if(records.begin(), records.end(),
                            [](const Record& r) { return r.kind == RecordKind::correction; }),
              GetParam().corrections);
}

INSTANTIATE_TEST_SUITE_P(Journal, CorrectionsReplayed, ::testing::ValuesIn(corrected_races),
                         [](const ::testing::TestParamInfo<CorrectedRace>& info) {
                             return std::string(info.param.name);
                         });

// The correction counts the waiting crossing first and then removes it. If the journal held them
// the other way round, the replay would remove the crossing at 10 s and then add the one at 20 s.
TEST_F(ReplayOfARace, AWaitingCrossingIsJournalledBeforeTheCorrectionThatCountedIt) {
    arm_with(test_settings(2, 2 * s));
    start(ten_oclock);
    lap(1, ten_oclock + 10 * s);
    cross(1, ten_oclock + 20 * s);
    ASSERT_TRUE(correct(engine::CorrectionKind::remove_last, 1));
    const std::vector<Record> records = sink.records();
    // Guards the index below: with fewer than two records the unsigned subtraction would wrap
    // around.
    ASSERT_GE(records.size(), 2u);
    const Record& counted = records[records.size() - 2];
    const Record& removal = records.back();
    EXPECT_EQ(counted.kind, RecordKind::lap);
    EXPECT_EQ(counted.lap, 2);
    EXPECT_EQ(counted.moment_ms, ten_oclock + 20 * s);
    EXPECT_EQ(removal.kind, RecordKind::correction);
    EXPECT_EQ(removal.outcome, "remove_last");
    EXPECT_EQ(removal.racer, 1);
    EXPECT_EQ(removal.to_racer, 0);
    worker.scan();
    // The crossing was already taken by the correction. Counting it again would bring back the lap
    // that was just removed.
    EXPECT_EQ(sink.records().size(), records.size()) << "the lap worker counts it no more";
    expect_same_race(Phase::running);
    // The removed crossing is kept in the image, moment included, so that it can still be put back
    // after a restore.
    EXPECT_EQ(replayed().image.racers[1].removed.pass_ms, ten_oclock + 20 * s);
}

// An empty journal gives phase none, which does not count as unfinished, so there is nothing to
// restore.
TEST(Replay, NoRecordsNoRace) {
    const Replay r = replay({});
    EXPECT_EQ(r.image.phase, Phase::none);
    EXPECT_FALSE(unfinished(r.image.phase));
}

}  // namespace
}  // namespace journal
