/*
 * Checks the race clock worker in two ways: with passes called one by one on the test thread, and
 * as a real thread whose hand-offs the test drains. A pass reads the manual clock and hands either
 * the minutes and seconds or a finish request to the UI side, where callbacks record them for the
 * checks. Many tests place a stop, reset or restart at a chosen point of a pass, to show that an
 * outdated time neither reaches the board nor ends a race. In the threaded tests the queue has to
 * be drained for hand-offs to be served, and closed before the worker is joined.
 */
#include "engine/clock_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <set>
#include <vector>

#include "engine/race_control.h"
#include "engine_fixture.h"

namespace engine {
namespace {

using testing::InlineDispatcher;
using testing::ten_oclock;

// The two texts just as the worker hands them over. They stay strings, so a lost leading zero
// fails the comparison.
struct ClockShown {
    std::string minutes, seconds;
    bool operator==(const ClockShown&) const = default;
};

// Lets a failed check print 01:15 instead of the bytes of the struct.
std::ostream& operator<<(std::ostream& os, const ClockShown& c) {
    return os << c.minutes << ":" << c.seconds;
}

// Passes driven one at a time on the test thread; the finish runs as the
// scoreboard runs it.
class ClockWorker : public testing::RaceTest {
  protected:
    // The worker is built from ui, and its callbacks write to shown and finish_requests, so it
    // stands after them: members are built in this order and destroyed in reverse.
    InlineDispatcher ui;
    std::vector<ClockShown> shown;
    int finish_requests = 0;
    TClock_Thread worker{race, ui,
                         [this](const std::string& m, const std::string& s) {
                             shown.push_back({m, s});
                         },
                         [this] {
                             ++finish_requests;
                             finish_race_data(race);
                         }};

    // Passes every 10 ms of test time from now until `until` (inclusive). A
    // pass that asks for no sleep has requested the finish; a second one in a
    // row means the finish did not take effect.
    void run_until(int32_t until) {
        bool finish_requested = false;
        // The difference wraps at midnight. Once the clock is 10 ms past the end it reads as a day
        // less 10 ms, which is over the limit of an hour and ends the loop. The end must therefore
        // lie less than an hour ahead.
        while (platform::ms_since(clock.now(), until) < 3'600'000) {
            if (worker.pass()) {
                finish_requested = false;
                clock.advance(10);
            } else if (finish_requested) {
                ADD_FAILURE() << "finish requested again at " << clock.now();
                return;
            } else {
                // The time is not moved on, so the next pass runs at the same moment and has to
                // find the race finished.
                finish_requested = true;
            }
        }
    }
};

struct EdgeCase {
    const char* name;
    int32_t at_ms;  // after the start
    bool finishes;
    // Compared only when the race goes on; the finishing cases leave it empty.
    ClockShown shown;
};

class ClockEdge : public ClockWorker, public ::testing::WithParamInterface<EdgeCase> {};

// A pass returns true when it wants to sleep before the next one, and false when it has asked for
// the finish. At 479'999 the board still gets 07:59; at 480'000 the race ends.
TEST_P(ClockEdge, FinishesAtTheRaceLengthAndNotBefore) {
    const EdgeCase& c = GetParam();
    arm(4, 5'000, 480'000);
    start_at(ten_oclock);
    clock.set(ten_oclock + c.at_ms);
    const bool sleep = worker.pass();
    EXPECT_EQ(sleep, !c.finishes);
    EXPECT_EQ(finish_requests, c.finishes ? 1 : 0);
    EXPECT_EQ(race.race_state.load(),
              c.finishes ? RaceState::race_finished : RaceState::race_started);
    if (c.finishes) {
        // The finishing pass shows nothing, so 08:00 does not reach the board.
        EXPECT_TRUE(shown.empty());
        // The stop moment is that of the pass, not of the nominal end: a pass at 480'345 gives a
        // race 345 ms over its length.
        EXPECT_EQ(race.stop_moment_ms.load(), ten_oclock + c.at_ms);
    } else {
        EXPECT_EQ(shown, std::vector<ClockShown>{c.shown});
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ClockEdge,
                         ::testing::Values(EdgeCase{"at_start", 0, false, {"00", "00"}},
                                           EdgeCase{"one_ms_early", 479'999, false, {"07", "59"}},
                                           EdgeCase{"exactly_at_length", 480'000, true, {}},
                                           EdgeCase{"later", 480'345, true, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

struct RaceCase {
    const char* name;
    int32_t start_ms;
    int32_t duration_ms;
    int32_t minutes;          // the whole minutes of the race
    const char* last_minute;  // the minutes the clock keeps at the end
};

class WholeRace : public ClockWorker, public ::testing::WithParamInterface<RaceCase> {};

TEST_P(WholeRace, ClockRunsToOneSecondShortOfTheLength) {
    const RaceCase& c = GetParam();
    arm(2, 5'000, c.duration_ms);
    start_at(c.start_ms);
    // One second beyond the length leaves room for a late finish. The remainder keeps the end
    // within the day: a start 100'000 before midnight with 360'000 to run ends the loop at
    // 261'000.
    run_until((c.start_ms + c.duration_ms + 1'000) % platform::ms_per_day);

    EXPECT_EQ(finish_requests, 1);
    EXPECT_EQ(race.race_state.load(), RaceState::race_finished);
    const int32_t late = platform::ms_since(c.start_ms, race.stop_moment_ms.load()) - c.duration_ms;
    EXPECT_GE(late, 0);
    // Passes come every 10 ms and an update needs more than 50, so updates fall 60 apart and the
    // finish can be that late at most.
    EXPECT_LE(late, 60) << "the first pass more than 50 ms after the last update";

    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), (ClockShown{"00", "00"}));
    EXPECT_EQ(shown.back(), (ClockShown{c.last_minute, "59"}));
    // Sets drop the repeats, so a minute that was left out, or an extra 08 at the end of an
    // eight-minute race, changes the count.
    std::set<std::string> minutes, seconds;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        minutes.insert(shown[i].minutes);
        seconds.insert(shown[i].seconds);
        if (i > 0) {
            // Two-digit texts sort like numbers, so comparing minutes and then seconds shows
            // whether the clock ever ran back.
            const auto before = std::make_pair(shown[i - 1].minutes, shown[i - 1].seconds);
            EXPECT_LE(before, std::make_pair(shown[i].minutes, shown[i].seconds)) << i;
        }
    }
    EXPECT_EQ(static_cast<int32_t>(minutes.size()), c.minutes);
    EXPECT_EQ(*minutes.rbegin(), c.last_minute);
    EXPECT_EQ(seconds.size(), 60u);
    EXPECT_EQ(*seconds.rbegin(), "59");
}

INSTANTIATE_TEST_SUITE_P(
    Table, WholeRace,
    ::testing::Values(RaceCase{"eight_minutes", ten_oclock, 480'000, 8, "07"},
                      RaceCase{"eighteen_minutes", ten_oclock, 1'080'000, 18, "17"},
                      RaceCase{"five_minutes", ten_oclock, 300'000, 5, "04"},
                      RaceCase{"six_minutes_across_midnight", platform::ms_per_day - 100'000,
                               360'000, 6, "05"}),
    [](const auto& info) { return std::string(info.param.name); });

// Passes at 1'000, 1'050 and 1'051 give two updates. Both read 00:01, so the gap alone decides,
// not a change of the text.
TEST_F(ClockWorker, UpdatesOnlyMoreThan50msApart) {
    arm(1);
    start_at(ten_oclock);
    clock.set(ten_oclock + 1'000);
    worker.pass();
    clock.advance(50);
    worker.pass();
    EXPECT_EQ(shown.size(), 1u);
    clock.advance(1);
    worker.pass();
    EXPECT_EQ(shown.size(), 2u);
}

TEST_F(ClockWorker, StopFreezesAndRestartCountsFromZero) {
    arm(3, 5'000, 480'000);
    start_at(ten_oclock);
    run_until(ten_oclock + 75'400);
    // Updates fall 60 ms apart, the last at 75'360, which reads 01:15 just as 75'400 would.
    ASSERT_EQ(shown.back(), (ClockShown{"01", "15"}));
    stop_race_data(race);
    const std::size_t at_stop = shown.size();
    run_until(ten_oclock + 600'000);  // well past the race length
    EXPECT_EQ(shown.size(), at_stop);
    EXPECT_EQ(finish_requests, 0);
    EXPECT_EQ(race.race_state.load(), RaceState::race_stopped);

    // The records are cleared while the race is stopped, and the new start takes the present
    // moment. The clock therefore begins at zero although 600 seconds have gone by since the first
    // start.
    reset_records(race);
    start_race_data(race);
    worker.pass();
    EXPECT_EQ(shown.back(), (ClockShown{"00", "00"}));
}

// The race is armed but not started, so passes over 30 seconds must neither show a time nor ask
// for a finish.
TEST_F(ClockWorker, NothingBeforeTheStart) {
    arm(3);
    run_until(ten_oclock + 30'000);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(finish_requests, 0);
}

TEST_F(ClockWorker, FinishThatComesTooLateChangesNothing) {
    arm(2, 5'000, 300'000);
    start_at(ten_oclock);
    clock.set(ten_oclock + 300'000);
    // The operator's stop gets in first; the requested finish must not undo it.
    FinishRaceFn late_finish = [this] {
        stop_race_data(race);
        ++finish_requests;
        EXPECT_FALSE(finish_race_data(race));
    };
    // A worker of its own, since the fixture's callback finishes the race straight away. It needs
    // no show callback: its only pass asks for the finish.
    TClock_Thread racing{race, ui, nullptr, late_finish};
    // False says only that the finish was requested; the race itself stays stopped.
    EXPECT_FALSE(racing.pass());
    EXPECT_EQ(finish_requests, 1);
    EXPECT_EQ(race.race_state.load(), RaceState::race_stopped);
}

TEST(ClockWorkerThread, ShowsTheClockAndFinishesOnTheUiSide) {
    platform::ManualClock clock(ten_oclock);
    auto race = std::make_unique<RaceData>();
    platform::QueueDispatcher ui;
    std::mutex m;
    std::vector<ClockShown> shown;
    bool finished = false;
    auto worker = platform::create_running<TClock_Thread>(
        *race, ui,
        [&](const std::string& mm, const std::string& ss) {
            std::lock_guard lock(m);
            shown.push_back({mm, ss});
        },
        [&] { finished = finish_race_data(*race); });
    // Declared after the worker, so it goes out of scope first, also when a failed ASSERT returns
    // early. The queue has to be closed before the worker is joined.
    testing::CloseOnExit closer{ui};
    RaceSettings settings;
    settings.racer_count = 2;
    settings.race_duration_ms = 300'000;
    arm_race(*race, settings);
    reset_records(*race);
    start_race_data(*race);
    clock.advance(65'000);
    ASSERT_TRUE(testing::drain_until(ui, [&] {
        std::lock_guard lock(m);
        return !shown.empty() && shown.back() == ClockShown{"01", "05"};
    }));
    // 65'000 + 240'000 = 305'000, which is past the length of 300'000. The manual clock then
    // stands still, so the stop moment is exact however long the thread takes.
    clock.advance(240'000);
    ASSERT_TRUE(testing::drain_until(ui, [&] { return finished; }));
    EXPECT_EQ(race->race_state.load(), RaceState::race_finished);
    EXPECT_EQ(race->stop_moment_ms.load(), ten_oclock + 305'000);
}

struct ElapsedCase {
    const char* name;
    int32_t start_ms;
    int32_t t;
    int32_t elapsed_ms;
};

// GoogleTest calls this to print the parameter, so a failure names the case instead of dumping its
// bytes.
void PrintTo(const ElapsedCase& c, std::ostream* os) {
    *os << c.name;
}

class RaceElapsed : public ::testing::TestWithParam<ElapsedCase> {};

// A start later than the time asked about counts as 0. Plain arithmetic round the day would make a
// start 1 ms later look like a race of nearly a day, long past its length.
TEST_P(RaceElapsed, CountsFromTheStartAndNeverWrapsBeforeIt) {
    const ElapsedCase& c = GetParam();
    EXPECT_EQ(race_elapsed_ms(c.start_ms, c.t), c.elapsed_ms);
}

// Across midnight the parts add up: 100'000 before it and 20'000 after it make 120'000. In the
// last case the time lies 10 ms before the start, on the other side of midnight, and still gives
// 0.
INSTANTIATE_TEST_SUITE_P(
    Table, RaceElapsed,
    ::testing::Values(
        ElapsedCase{"at_the_start", ten_oclock, ten_oclock, 0},
        ElapsedCase{"one_ms_after", ten_oclock, ten_oclock + 1, 1},
        ElapsedCase{"eighteen_minutes", ten_oclock, ten_oclock + 1'080'000, 1'080'000},
        ElapsedCase{"across_midnight", platform::ms_per_day - 100'000, 20'000, 120'000},
        ElapsedCase{"start_one_ms_later", ten_oclock + 1, ten_oclock, 0},
        ElapsedCase{"start_later_across_midnight", 5, platform::ms_per_day - 5, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A worker whose time source lets a command of the UI thread land right
// before or right after the worker reads the time.
class StagedClock : public ClockWorker {
  protected:
    std::function<void()> before_read, after_read;
    TClock_Thread staged{race, ui,
                         [this](const std::string& m, const std::string& s) {
                             shown.push_back({m, s});
                         },
                         [this] {
                             ++finish_requests;
                             finish_race_data(race);
                         },
                         [this] {
                             // The hook is emptied before it is called, so it runs for one reading
                             // only and later passes read the time undisturbed.
                             if (before_read) std::exchange(before_read, nullptr)();
                             // The time is held while after_read runs, so the worker can get a
                             // moment that is older than a start made in that hook.
                             const int32_t t = clock.now();
                             if (after_read) std::exchange(after_read, nullptr)();
                             return t;
                         }};

    // A race at 01:15 on the board.
    void race_shown_at_75s() {
        arm(3, 5'000, 480'000);
        start_at(ten_oclock);
        clock.set(ten_oclock + 75'400);
        staged.pass();
        // A failed ASSERT leaves only this helper; the calling test would go on.
        ASSERT_EQ(shown, std::vector<ClockShown>{(ClockShown{"01", "15"})});
    }
};

TEST_F(StagedClock, StopJustBeforeTheTimeIsReadLeavesTheLastUpdateBeforeIt) {
    race_shown_at_75s();
    clock.set(ten_oclock + 76'900);
    // The stop falls at 76'900 and the worker then reads 78'900. Shown as it is, that would put
    // 01:18 on a board whose race ended at 01:16.
    before_read = [this] {
        stop_race_data(race);
        clock.advance(2'000);  // the worker is delayed before it reads the time
    };
    EXPECT_TRUE(staged.pass());
    EXPECT_EQ(race.stop_moment_ms.load(), ten_oclock + 76'900);
    EXPECT_EQ(shown, std::vector<ClockShown>{(ClockShown{"01", "15"})})
        << "an update from after the stop";
}

TEST_F(StagedClock, RestartJustAfterTheTimeIsReadCountsFromZero) {
    race_shown_at_75s();
    clock.set(ten_oclock + 76'900);
    // The worker holds 76'900 while the new race starts at 76'910. The 10 ms before the start must
    // count as zero, or wrapping round the day would exceed the race length and ask for a finish.
    after_read = [this] {
        clock.advance(10);
        reset_records(race);
        start_race_data(race);  // a start 10 ms later than the time the worker holds
    };
    EXPECT_TRUE(staged.pass());
    EXPECT_EQ(finish_requests, 0) << "the restart was taken for a race a day long";
    EXPECT_EQ(race.race_state.load(), RaceState::race_started);
    EXPECT_EQ(shown.back(), (ClockShown{"00", "00"}));
}

// Runs a command of the operator while the worker waits in its hand-off.
class CommandDuringHandOff : public platform::Dispatcher {
  public:
    CommandDuringHandOff(RaceData& race, void (*command)(RaceData&))
        : race_(race), command_(command) {}
    // The command runs before the method handed over, so the method meets the state the command
    // left, while its time was worked out before.
    void invoke_and_wait(const std::function<void()>& method) override {
        command_(race_);
        method();
    }

  private:
    RaceData& race_;
    void (*command_)(RaceData&);
};

struct ResetCase {
    const char* name;
    void (*command)(RaceData&);
};

void PrintTo(const ResetCase& c, std::ostream* os) {
    *os << c.name;
}

class ClockBeforeAReset : public ClockWorker, public ::testing::WithParamInterface<ResetCase> {};

// The pass works out 01:15 for the old race, and the command lands before that is shown. The
// hand-off has to drop it, and the pass still asks for its normal sleep.
TEST_P(ClockBeforeAReset, IsNotShownAfterIt) {
    arm(2, 5'000, 480'000);
    start_at(ten_oclock);
    clock.set(ten_oclock + 75'400);
    CommandDuringHandOff commanding{race, GetParam().command};
    std::vector<ClockShown> stale_shown;
    TClock_Thread stale{race, commanding,
                        [&](const std::string& m, const std::string& s) {
                            stale_shown.push_back({m, s});
                        },
                        nullptr};
    EXPECT_TRUE(stale.pass());
    // The message is built only when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(stale_shown.empty()) << stale_shown.front();
}

// After stop_and_restart the race is running again, so a look at the state alone would let the old
// 01:15 through; the hand-off must notice that it is a different start.
INSTANTIATE_TEST_SUITE_P(Table, ClockBeforeAReset,
                         ::testing::Values(ResetCase{"stop_and_cancel",
                                                     [](RaceData& race) {
                                                         stop_race_data(race);
                                                         cancel_race_data(race);
                                                         reset_records(race);
                                                     }},
                                           ResetCase{"stop_and_restart",
                                                     [](RaceData& race) {
                                                         stop_race_data(race);
                                                         reset_records(race);
                                                         start_race_data(race);
                                                     }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClockWorker, StartJustAsTheWorkerGoesToSleepWakesIt) {
    arm(2, 5'000, 480'000);
    start_at(ten_oclock);
    // If this signal stayed set, the rest below could return because of the first start and prove
    // nothing about the second.
    race.clock_event.wait(0);  // the start's wake, which a running worker takes at once
    run_until(ten_oclock + 20'000);
    stop_race_data(race);
    clock.advance(100);
    ASSERT_TRUE(worker.pass());  // sees the stop: its rest is a wait for the next start
    reset_records(race);
    start_race_data(race);  // the restart comes before that wait begins
    // The signal has to outlast the gap between the pass and the wait. The 10'000 only bounds how
    // long a failure takes.
    EXPECT_TRUE(worker.rest(10'000)) << "the start was lost: the worker slept on";
    worker.pass();
    EXPECT_EQ(shown.back(), (ClockShown{"00", "00"}));
}

// The real thread against a UI side that the test drains, with a count of
// its time readings: a worker that reads no time is asleep.
class SleepingClock : public testing::RaceTest {
  protected:
    platform::QueueDispatcher ui;
    std::mutex m;
    std::vector<ClockShown> shown;
    int finish_requests = 0;  // touched on the test thread only, in drains
    std::atomic<int> time_reads{0};
    // Last of the members because the thread runs from here on, and its callbacks use the queue,
    // the lock, the list and the counter.
    std::unique_ptr<TClock_Thread> worker = platform::create_running<TClock_Thread>(
        race, ui,
        [this](const std::string& mm, const std::string& ss) {
            std::lock_guard lock(m);
            shown.push_back({mm, ss});
        },
        [this] {
            ++finish_requests;
            finish_race_data(race);
        },
        [this] {
            time_reads.fetch_add(1);
            return clock.now();
        });

    // The order matters: a worker waiting in a hand-off that nobody drains any more could not end,
    // and the join in reset would hang.
    void TearDown() override {
        ui.close();
        worker.reset();
    }

    std::size_t shown_count() {
        std::lock_guard lock(m);
        return shown.size();
    }
    // The lock is taken inside the check and not around the drain, because the show callback takes
    // the same lock while the queue is drained.
    bool shows(const ClockShown& c) {
        return testing::drain_until(ui, [&] {
            std::lock_guard lock(m);
            return !shown.empty() && shown.back() == c;
        });
    }
    // True when the worker read the time no more while hand-offs were served
    // for a while: a polling worker reads it every 10 ms.
    bool asleep() {
        // The first 50 ms let a pass already under way come to its end. In the 300 ms after that a
        // polling worker would read the time about 30 times, so an unchanged count means sleep.
        testing::drain_for(ui, std::chrono::milliseconds(50));
        const int before = time_reads.load();
        testing::drain_for(ui, std::chrono::milliseconds(300));
        return time_reads.load() == before;
    }
};

TEST_F(SleepingClock, SleepsUntilTheStartThenPolls) {
    arm(2, 5'000, 300'000);
    EXPECT_TRUE(asleep());
    EXPECT_EQ(shown_count(), 0u);
    start_race_data(race);
    ASSERT_TRUE(shows({"00", "00"}));
    clock.advance(5'000);
    ASSERT_TRUE(shows({"00", "05"}));
    // The test clock stands still here, but the worker polls in real time and goes on reading it.
    EXPECT_FALSE(asleep()) << "no polling while the race runs";
}

TEST_F(SleepingClock, StartRightAfterAStopIsNotMissed) {
    arm(2, 5'000, 300'000);
    start_race_data(race);
    clock.advance(75'000);
    ASSERT_TRUE(shows({"01", "15"}));
    // Where the real thread stands when the three commands land differs from run to run, hence the
    // repeats. Each round ends on 00:03, so the 00:00 awaited in the next cannot be left over from
    // the one before.
    for (int round = 0; round < 20; ++round) {
        stop_race_data(race);
        reset_records(race);
        start_race_data(race);
        clock.advance(100);  // past the 50 ms since the last update
        ASSERT_TRUE(shows({"00", "00"})) << round;
        clock.advance(3'000);
        ASSERT_TRUE(shows({"00", "03"})) << round;
    }
}

TEST_F(SleepingClock, RestartWakesTheStoppedClock) {
    arm(2, 5'000, 300'000);
    start_race_data(race);
    clock.advance(75'000);
    ASSERT_TRUE(shows({"01", "15"}));
    stop_race_data(race);
    // Were the race still running, this jump would bring a finish request, which the count below
    // rules out.
    clock.advance(600'000);  // far past the race length
    EXPECT_TRUE(asleep());
    const std::size_t at_stop = shown_count();
    EXPECT_EQ(shown.back(), (ClockShown{"01", "15"}));
    EXPECT_EQ(finish_requests, 0);

    reset_records(race);
    start_race_data(race);
    ASSERT_TRUE(shows({"00", "00"}));
    clock.advance(2'000);
    ASSERT_TRUE(shows({"00", "02"}));
    EXPECT_GT(shown_count(), at_stop);
}

TEST_F(SleepingClock, RestartJustAfterEachFinishIsNotMissed) {
    arm(2, 5'000, 300'000);
    for (int round = 0; round < 10; ++round) {
        reset_records(race);
        start_race_data(race);
        ASSERT_TRUE(shows({"00", "00"})) << round;
        // Exactly the race length, so the next pass asks for the finish.
        clock.advance(300'000);
        // The worker goes to sleep right after the finish it asked for.
        ASSERT_TRUE(testing::drain_until(ui, [&] {
            return race.race_state.load() == RaceState::race_finished;
        })) << round;
    }
    // One request for each round: a restart mistaken for a race already over would add another.
    EXPECT_EQ(finish_requests, 10);
}

TEST_F(SleepingClock, CancelLeavesItAsleepUntilTheNextStart) {
    arm(2, 5'000, 300'000);
    start_race_data(race);
    clock.advance(75'000);
    ASSERT_TRUE(shows({"01", "15"}));
    stop_race_data(race);
    cancel_race_data(race);
    reset_records(race);
    clock.advance(600'000);
    EXPECT_TRUE(asleep());
    EXPECT_EQ(shown.back(), (ClockShown{"01", "15"}));
    EXPECT_EQ(finish_requests, 0);
    EXPECT_EQ(race.race_state.load(), RaceState::preparation_aborted);

    // After a cancel the race is armed anew before it starts, unlike the restarts after a plain
    // stop.
    arm(3, 5'000, 480'000);
    start_race_data(race);
    ASSERT_TRUE(shows({"00", "00"}));
}

TEST_F(SleepingClock, ShutdownWakesItWhileItSleeps) {
    arm(2);
    ASSERT_TRUE(asleep());
    ui.close();
    // The join runs on another thread so that a worker that sleeps on is reported after 20 seconds
    // instead of hanging the test. The pointer is empty afterwards, so the reset in TearDown does
    // nothing more.
    auto ended = std::async(std::launch::async, [this] { worker.reset(); });
    const bool prompt = ended.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    EXPECT_TRUE(prompt) << "the shutdown did not wake the sleeping worker";
    if (!prompt) race.clock_event.set();  // lets the join end, so the test can report
    ended.get();
}

}  // namespace
}  // namespace engine
