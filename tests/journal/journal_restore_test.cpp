#include "journal/journal_restore.h"

#include <gtest/gtest.h>

#include <set>

#include "engine/standings.h"
#include "journal_race_fixture.h"

namespace journal {
namespace {

using engine::RaceState;
using engine::testing::ten_oclock;
using testing::test_settings;

constexpr int32_t s = 1'000;
constexpr int32_t minute = 60 * s;

// A race journalled up to a crash; then a new run of the program on a clock
// of its own restores it into fresh race data and goes on.
class RestoredRace : public testing::JournalledRace {
  protected:
    std::unique_ptr<engine::RaceData> next_run = std::make_unique<engine::RaceData>();
    engine::testing::InlineDispatcher next_ui;
    std::unique_ptr<engine::TUpdate_Thread> next_worker;
    int64_t last_wall = 0;

    // The journal's last record was made at wall-clock time `last_wall`.
    RaceImage image() {
        const Replay r = replayed();
        EXPECT_EQ(r.fault, ReplayFault::none);
        last_wall = r.image.last_wall_ms;
        return r.image;
    }

    // Restores at `down_ms` of wall-clock time after the last record, with the
    // new run's clock reading `now`.
    ResumePlan restore(int64_t down_ms, int32_t now) {
        const RaceImage old = image();
        const ResumePlan plan = plan_resume(old, last_wall + down_ms, now);
        clock.set(now);
        restore_race(*next_run, resumed_image(old, plan));
        next_worker = std::make_unique<engine::TUpdate_Thread>(*next_run, next_ui, nullptr);
        next_worker->scan();  // the restored racers' display
        return plan;
    }

    void next_lap(int32_t k, int32_t at) {
        clock.set(at);
        engine::register_pass(*next_run, k);
        next_worker->scan();
    }

    engine::TRacer next_record(int32_t k) {
        std::lock_guard lock(next_run->racers_lock);
        return next_run->racers[k];
    }
};

TEST_F(RestoredRace, ARunningRaceGoesOnWithItsClockAsIfNeverStopped) {
    arm_with(test_settings(3, 5 * s, 8 * minute));
    start(ten_oclock);
    lap(1, ten_oclock + 30 * s);
    lap(2, ten_oclock + 40 * s);
    lap(1, ten_oclock + 70 * s);
    // Down for 20 s after the last record; the new run's clock reads 15:00.
    const int32_t fifteen = 54'000'000;
    const ResumePlan plan = restore(20 * s, fifteen);
    EXPECT_FALSE(plan.finish);
    EXPECT_EQ(next_run->race_state.load(), RaceState::race_started);
    // The original start lies 90 s before now on the new clock.
    EXPECT_EQ(platform::ms_since(next_run->race_start_ms.load(), fifteen), 90 * s);
    EXPECT_EQ(next_run->clock_origin_ms.load(), next_run->race_start_ms.load());
    const engine::TRacer one = next_record(1);
    EXPECT_EQ(one.laps, 2);
    EXPECT_EQ(one.lap_ms[1], 30 * s);
    EXPECT_EQ(one.lap_ms[2], 40 * s);
    EXPECT_EQ(one.best_lap_ms, 30 * s);
    EXPECT_FALSE(one.closed);
    EXPECT_FALSE(one.pending) << "the restored texts were shown";
    // Down from its last moment, 70 s into the race, until now, 90 s into it.
    EXPECT_EQ(next_run->interruptions, (std::vector<engine::Interruption>{{70 * s, 90 * s}}));
    // The next crossing of racer 1 is timed from its crossing before the crash.
    next_lap(1, fifteen + 5 * s);
    EXPECT_EQ(next_record(1).laps, 3);
    EXPECT_EQ(next_record(1).lap_ms[3], 25 * s);
    EXPECT_EQ(next_record(3).laps, 0);
    EXPECT_FALSE(next_record(3).closed);
}

TEST_F(RestoredRace, TimeThatRanOutWhileDownFinishesTheRaceAtItsProperMoment) {
    arm_with(test_settings(2, 5 * s, 5 * minute));
    start(ten_oclock);
    lap(1, ten_oclock + 4 * minute);
    // Down for two minutes: the finish was due 1 min after the last record.
    const int32_t now = ten_oclock + 3 * 3'600'000;  // another clock altogether
    const ResumePlan plan = restore(2 * minute, now);
    ASSERT_TRUE(plan.finish);
    EXPECT_EQ(next_run->race_state.load(), RaceState::race_finished);
    EXPECT_EQ(platform::ms_since(next_run->race_start_ms.load(), next_run->stop_moment_ms.load()),
              5 * minute);
    EXPECT_EQ(platform::ms_since(next_run->stop_moment_ms.load(), now), 1 * minute);
    // Each boat's next crossing closes it, its seconds counted from the proper finish.
    next_lap(2, now + 3 * s);
    const engine::TRacer two = next_record(2);
    EXPECT_TRUE(two.closed);
    EXPECT_EQ(two.finish_ms, 1 * minute + 3 * s);
    EXPECT_EQ(two.laps, 1);
}

// Three runs, two kills: the journal of the first restore, which came back finished, gives a
// second restore the same race time. Its finish record carries the wall time of its moment.
TEST_F(RestoredRace, ASecondRestoreAfterAFinishedOneKeepsTheRaceTime) {
    arm_with(test_settings(2, 5 * s, 5 * minute));
    start(ten_oclock);
    lap(1, ten_oclock + 4 * minute);
    const RaceImage first = image();
    // Down ten minutes: the finish was due 1 min after the last record, 9 min ago.
    const int64_t wall1 = last_wall + 10 * minute;
    const int32_t now1 = 50'000'000;
    const ResumePlan plan1 = plan_resume(first, wall1, now1);
    ASSERT_TRUE(plan1.finish);
    const std::vector<Record> added = resume_records(first, plan1, wall1);
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(added[0].kind, RecordKind::resume);
    EXPECT_EQ(added[1].kind, RecordKind::finish);
    EXPECT_EQ(added[1].wall_ms, wall1 - 9 * minute) << "the wall time of the finish itself";

    // The second run's journal: the first records, then the restore's; killed a minute later.
    std::vector<Record> journal = sink.records();
    journal.insert(journal.end(), added.begin(), added.end());
    const Replay second = replay(journal);
    ASSERT_EQ(second.fault, ReplayFault::none);
    ASSERT_EQ(second.image.phase, Phase::finished);
    const int64_t wall2 = wall1 + 1 * minute;
    const int32_t now2 = 20'000'000;
    const ResumePlan plan2 = plan_resume(second.image, wall2, now2);
    const RaceImage third = resumed_image(second.image, plan2);
    // Fifteen minutes since the start, as on the wall clock; the lap eleven minutes ago.
    EXPECT_EQ(platform::ms_since(third.start_ms, now2), 15 * minute);
    EXPECT_EQ(platform::ms_since(third.start_ms, third.stop_ms), 5 * minute);
    EXPECT_EQ(platform::ms_since(third.racers[1].pass_ms[1], now2), 11 * minute);
}

TEST_F(RestoredRace, AClockSetBackNeitherEndsNorFreezesTheRace) {
    arm_with(test_settings(2, 5 * s, 5 * minute));
    start(ten_oclock);
    lap(1, ten_oclock + 2 * minute);
    // The wall clock now reads an hour before the last record.
    const ResumePlan plan = restore(-3'600'000, ten_oclock);
    EXPECT_FALSE(plan.finish);
    EXPECT_EQ(next_run->race_state.load(), RaceState::race_started);
    // The race goes on from its last record: two minutes are gone, three remain.
    EXPECT_EQ(platform::ms_since(next_run->race_start_ms.load(), ten_oclock), 2 * minute);
}

TEST_F(RestoredRace, ADayLaterTheTimeHasRunOut) {
    arm_with(test_settings(2, 5 * s, 5 * minute));
    start(ten_oclock);
    lap(1, ten_oclock + 2 * minute);
    // A whole day and a minute: the clock's time of day alone would say 3 min.
    const ResumePlan plan = restore(platform::ms_per_day + minute, ten_oclock + 3 * minute);
    EXPECT_TRUE(plan.finish);
    EXPECT_EQ(next_run->race_state.load(), RaceState::race_finished);
}

TEST_F(RestoredRace, AStoppedRaceComesBackStoppedWithItsClockStill) {
    arm_with(test_settings(3, 5 * s, 8 * minute));
    start(ten_oclock);
    lap(1, ten_oclock + 30 * s);
    stop(ten_oclock + 50 * s);
    lap(2, ten_oclock + 55 * s);  // closes racer 2
    const int32_t now = 1'000;
    restore(10 * s, now);
    EXPECT_EQ(next_run->race_state.load(), RaceState::race_stopped);
    EXPECT_EQ(platform::ms_since(next_run->clock_origin_ms.load(), next_run->stop_moment_ms.load()),
              50 * s);
    EXPECT_TRUE(next_record(2).closed);
    EXPECT_EQ(next_record(2).finish_ms, 5 * s);
    EXPECT_FALSE(next_record(1).closed);
    next_lap(1, now + 1 * s);  // closing: 15 s after the stop
    EXPECT_TRUE(next_record(1).closed);
    EXPECT_EQ(next_record(1).finish_ms, 16 * s);
}

TEST_F(RestoredRace, AnArmedRaceComesBackArmedWithItsSettings) {
    arm_with(test_settings(7, 3 * s, 6 * minute));
    next_run->race_state.store(RaceState::race_aborted);
    const ResumePlan plan = restore(5 * s, ten_oclock);
    EXPECT_FALSE(plan.finish);
    EXPECT_EQ(next_run->race_state.load(), RaceState::race_aborted);
    EXPECT_EQ(next_run->racer_count.load(), 7);
    EXPECT_EQ(next_run->min_lap_ms.load(), 3 * s);
    EXPECT_EQ(next_run->race_duration_ms.load(), 6 * minute);
    EXPECT_EQ(next_run->settings.heat_text, test_settings(7).heat_text);
    EXPECT_TRUE(next_record(1).closed) << "input opens only with the start";
}

TEST_F(RestoredRace, TheResumeRecordMovesTheJournalOntoTheNewClock) {
    arm_with(test_settings(2, 5 * s, 8 * minute));
    start(ten_oclock);
    lap(1, ten_oclock + 30 * s);
    const RaceImage old = image();
    const ResumePlan plan = plan_resume(old, last_wall + 10 * s, 7 * s);
    // The journal goes on: the resume record, then a lap on the new clock.
    std::vector<Record> records = sink.records();
    Record resume;
    resume.kind = RecordKind::resume;
    resume.wall_ms = last_wall + 10 * s;
    resume.moment_ms = plan.now_ms;
    resume.shift_ms = plan.shift_ms;
    records.push_back(resume);
    Record lap;
    lap.kind = RecordKind::lap;
    lap.wall_ms = resume.wall_ms + 20 * s;
    lap.racer = 1;
    lap.lap = 2;
    lap.moment_ms = 27 * s;
    lap.lap_ms = 30 * s;  // 10 s down and 20 s after the restore
    records.push_back(lap);
    const Replay r = replay(records);
    EXPECT_EQ(r.fault, ReplayFault::none);
    EXPECT_EQ(r.image.racers[1].laps, 2);
    EXPECT_EQ(platform::ms_since(r.image.start_ms, 27 * s), 60 * s);
    EXPECT_EQ(r.image.racers[1].pass_ms[1], platform::ms_per_day - 3 * s)
        << "10 s before the new clock read 7 s";
    EXPECT_EQ(r.image.interruptions, (std::vector<engine::Interruption>{{30 * s, 40 * s}}))
        << "the replay tells the interruption as the restore did";
    EXPECT_EQ(resumed_image(old, plan).interruptions, r.image.interruptions);
}

// A removed crossing is a moment of the race like any other: after the restore
// it can still be put back, and the journal going on after its resume record
// replays to the new run's records.
TEST_F(RestoredRace, ARemovedCrossingCanBePutBackAfterTheRestore) {
    arm_with(test_settings(3, 5 * s, 8 * minute));
    start(ten_oclock);
    lap(1, ten_oclock + 30 * s);
    lap(1, ten_oclock + 70 * s);
    lap(2, ten_oclock + 75 * s);
    ASSERT_TRUE(correct(engine::CorrectionKind::remove_last, 1));
    lap(2, ten_oclock + 80 * s);
    ASSERT_TRUE(correct(engine::CorrectionKind::move_last, 2, 3));
    testing::RecordingSink next_sink;
    next_run->event_sink = &next_sink;
    const int32_t fifteen = 54'000'000;
    const ResumePlan plan = restore(20 * s, fifteen);
    ASSERT_NE(plan.shift_ms, 0);

    const engine::TRacer one = next_record(1);
    ASSERT_TRUE(one.removed.held);
    const int32_t new_start = next_run->race_start_ms.load();
    EXPECT_EQ(platform::ms_since(new_start, one.removed.pass_ms), 70 * s);
    EXPECT_TRUE(engine::correction_options(*next_run, 1).can_restore);
    engine::Correction put_back;
    put_back.kind = engine::CorrectionKind::restore_removed;
    put_back.racer = 1;
    ASSERT_TRUE(engine::apply_correction(*next_run, put_back));
    next_worker->scan();
    EXPECT_EQ(next_record(1).laps, 2);
    EXPECT_EQ(next_record(1).lap_ms[2], 40 * s);
    next_lap(1, new_start + 110 * s);
    EXPECT_EQ(next_record(1).lap_ms[3], 40 * s) << "timed from the crossing put back";
    engine::Correction back_to_two;
    back_to_two.kind = engine::CorrectionKind::move_last;
    back_to_two.racer = 3;
    back_to_two.to_racer = 2;
    ASSERT_TRUE(engine::apply_correction(*next_run, back_to_two));
    next_worker->scan();

    // The journal as the restored run writes it: the old records, the resume, then the new ones.
    std::vector<Record> records = sink.records();
    Record resume;
    resume.kind = RecordKind::resume;
    resume.wall_ms = last_wall + 20 * s;
    resume.moment_ms = plan.now_ms;
    resume.shift_ms = plan.shift_ms;
    records.push_back(resume);
    for (Record& r : next_sink.records()) {
        r.wall_ms += resume.wall_ms;
        records.push_back(r);
    }
    const Replay r = replay(records);
    ASSERT_EQ(r.fault, ReplayFault::none) << "after " << r.applied << " records";
    for (int32_t k = 0; k <= engine::racer_slots; ++k) {
        engine::TRacer own = next_record(k);
        own.pending = false;
        EXPECT_EQ(r.image.racers[k], own) << "racer " << k;
    }
}

TEST(JournalToOffer, TheNewestUnfinishedRace) {
    auto found = [](Phase phase, int64_t last_wall, const char* protocol = "written") {
        FoundJournal f;
        f.replay.image.phase = phase;
        f.replay.image.last_wall_ms = last_wall;
        f.replay.image.protocol_outcome = protocol;
        return f;
    };
    EXPECT_EQ(journal_to_offer({}), std::nullopt);
    EXPECT_EQ(journal_to_offer(
                  {found(Phase::confirmed, 9), found(Phase::cancelled, 8), found(Phase::none, 7)}),
              std::nullopt);
    EXPECT_EQ(journal_to_offer({found(Phase::running, 5), found(Phase::confirmed, 9),
                                found(Phase::stopped, 6), found(Phase::armed, 4)}),
              std::optional<std::size_t>(2));
    // Confirmed, but the protocol's record never came: offered for writing it.
    EXPECT_EQ(journal_to_offer({found(Phase::running, 5), found(Phase::confirmed, 9, "")}),
              std::optional<std::size_t>(1));
    // All of them, newest first, for a "No" to go on to the next.
    EXPECT_EQ(journals_to_offer({found(Phase::running, 5), found(Phase::cancelled, 9),
                                 found(Phase::finished, 7), found(Phase::armed, 6)}),
              (std::vector<std::size_t>{2, 3, 0}));
}

// A journal of many lines that cannot follow is read only up to the first of them: its records
// are never all held in memory.
TEST(ExamineJournal, StopsReadingAtTheFirstRecordTheRaceRefuses) {
    std::vector<Record> records{arm_record(test_settings(1, 0), 1'766'395'000'000)};
    Record start;
    start.kind = RecordKind::start;
    start.wall_ms = 1'766'395'001'000;
    start.moment_ms = ten_oclock;
    records.push_back(start);
    for (int32_t n = 1; n <= 1'000; ++n) {
        Record lap;
        lap.kind = RecordKind::lap;
        lap.wall_ms = start.wall_ms + n * s;
        lap.racer = 1;
        lap.lap = n;
        lap.moment_ms = ten_oclock + n * s;
        lap.lap_ms = s;
        records.push_back(lap);
    }
    std::string bytes = header_line();
    Numbering numbering;
    for (Record& r : records) {
        numbering.stamp(r);
        bytes += record_line(r);
    }
    const FoundJournal found = examine_journal("race.journal", bytes);
    EXPECT_EQ(found.replay.fault, ReplayFault::too_many_laps);
    EXPECT_EQ(found.replay.applied, 2 + engine::max_laps);
    EXPECT_EQ(found.read.status, ReadStatus::stopped);
    EXPECT_EQ(found.read.records.size(), static_cast<std::size_t>(found.replay.applied) + 1);
    EXPECT_EQ(found.replay.image.racers[1].laps, engine::max_laps);
}

TEST(AsideName, NeverTakesANameInUse) {
    static std::set<std::string> taken;
    taken = {"/r/a.journal.declined", "/r/a.journal.declined-2"};
    auto exists = [](const std::string& p) { return taken.count(p) > 0; };
    EXPECT_EQ(aside_name("/r/a.journal", "declined", exists), "/r/a.journal.declined-3");
    EXPECT_EQ(aside_name("/r/a.journal", "restored", exists), "/r/a.journal.restored");
}

}  // namespace
}  // namespace journal
