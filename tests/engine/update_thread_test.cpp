/*
 * Exercises the worker that turns accepted crossings into laps and panel texts. register_pass
 * marks a racer as pending, a scan counts the lap in the records, and the texts are then handed to
 * the UI side through a dispatcher. Most tests call scan() on the test thread with an inline
 * dispatcher, so nothing depends on timing; the last two run the real thread against a queue. A
 * test arms and starts the race first, then moves the clock before a crossing, since lap times
 * come from that clock.
 */
#include "engine/update_thread.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "engine/crossing_input.h"
#include "engine/race_control.h"
#include "engine_fixture.h"

namespace engine {
namespace {

using testing::InlineDispatcher;
using testing::RaceTest;
using testing::ten_oclock;

struct Shown {
    int32_t racer;
    std::string laps, best, last;
    bool places_signalled;  // places_event was set before this panel update

    bool operator==(const Shown&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Shown& s) {
    return os << "{" << s.racer << " " << s.laps << " " << s.best << " " << s.last << " "
              << s.places_signalled << "}";
}

// One scan at a time on the test thread, with every panel update logged.
class LapWorker : public RaceTest {
  protected:
    InlineDispatcher ui;
    std::vector<Shown> shown;
    // Declared after ui and shown, so both exist before the worker does and outlive it.
    TUpdate_Thread worker{race, ui,
                          [this](int32_t k, const std::string& laps, const std::string& best,
                                 const std::string& last) {
                              shown.push_back({k, laps, best, last, race.places_event.wait(0)});
                          }};

    // Crossing of racer k at `ms` after the start, counted at once.
    void lap(int32_t k, int32_t at_ms) {
        clock.set(race.race_start_ms.load() + at_ms);
        register_pass(race, k);
        worker.scan();
    }
};

TEST_F(LapWorker, FirstLapRunsFromTheStartAndIsTheBest) {
    arm(3);
    start_at(ten_oclock);
    lap(2, 123'456);
    const TRacer r = record(2);
    EXPECT_EQ(r.laps, 1);
    EXPECT_EQ(r.lap_ms[1], 123'456);
    EXPECT_EQ(r.pass_ms[1], ten_oclock + 123'456);
    EXPECT_EQ(r.best_lap_ms, 123'456);
    EXPECT_EQ(r.best_lap_no, 1);
    // Counting moves prev_pass_ms up to last_pass_ms; the two differ while a crossing waits to be
    // counted.
    EXPECT_EQ(r.prev_pass_ms, ten_oclock + 123'456);
    EXPECT_EQ(r.last_pass_ms, r.prev_pass_ms);
    EXPECT_FALSE(r.pending);
    EXPECT_FALSE(r.uncounted);
    // 123 456 ms is over the display limit, the records keep it whole.
    EXPECT_EQ(shown, (std::vector<Shown>{{2, "001", ">99", ">99", true}}));
}

struct BestCase {
    const char* name;
    std::vector<int32_t> laps_ms;
    int32_t best_no;
    std::string best_text;
    std::string last_text;
};

// The parameter interface is mixed in because TestWithParam would bring a second testing::Test
// base beside the one in LapWorker.
class BestLap : public LapWorker, public ::testing::WithParamInterface<BestCase> {};

TEST_P(BestLap, IsTheEarliestFastestLap) {
    const BestCase& c = GetParam();
    arm(1);
    start_at(ten_oclock);
    int32_t at = 0;
    // Durations are summed into times since the start: 10'000, 9'000, 9'000 crosses at 10'000,
    // 19'000 and 28'000.
    for (int32_t d : c.laps_ms) lap(1, at += d);
    const TRacer r = record(1);
    // Fatal, because the loop below indexes laps_ms by the recorded lap count.
    ASSERT_EQ(r.laps, static_cast<int32_t>(c.laps_ms.size()));
    for (int32_t n = 1; n <= r.laps; ++n) EXPECT_EQ(r.lap_ms[n], c.laps_ms[n - 1]) << n;
    EXPECT_EQ(r.best_lap_no, c.best_no);
    EXPECT_EQ(r.best_lap_ms, c.laps_ms[c.best_no - 1]);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().best, c.best_text);
    EXPECT_EQ(shown.back().last, c.last_text);
}

// A best lap is replaced just by a strictly faster one. The display limit applies to the texts
// alone: 99'999 shows as >99 and is still stored whole.
INSTANTIATE_TEST_SUITE_P(
    Table, BestLap,
    ::testing::Values(
        BestCase{"slow_first_lap_is_best_alone", {150'000}, 1, ">99", ">99"},
        BestCase{"equal_lap_keeps_earlier", {10'000, 9'000, 9'000}, 2, "09,00", "09,00"},
        BestCase{"faster_by_1ms_replaces", {10'000, 9'000, 8'999}, 3, "08,99", "08,99"},
        BestCase{"slower_later_lap", {9'000, 12'340}, 1, "09,00", "12,34"},
        BestCase{"over_limit_then_fast", {100'000, 20'000, 99'999}, 2, "20,00", ">99"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LapWorker, SeveralRacersInOneScanGoInAscendingOrder) {
    arm(8);
    start_at(ten_oclock);
    clock.advance(20'000);
    // The crossings arrive as 7, 2, 5, ten milliseconds apart, yet the panels come as 2, 5, 7; the
    // times 20,00, 20,01 and 20,02 tell which crossing each text belongs to.
    register_pass(race, 7);
    clock.advance(10);
    register_pass(race, 2);
    clock.advance(10);
    register_pass(race, 5);
    worker.scan();
    EXPECT_EQ(shown, (std::vector<Shown>{{2, "001", "20,01", "20,01", true},
                                         {5, "001", "20,02", "20,02", true},
                                         {7, "001", "20,00", "20,00", true}}));
}

// Resets the records while the worker waits in its hand-off, as a restart on
// the UI thread can.
class ResetDuringHandOff : public platform::Dispatcher {
  public:
    explicit ResetDuringHandOff(RaceData& race) : race_(race) {}
    void invoke_and_wait(const std::function<void()>& method) override {
        // The reset must come before the method runs, since the method has to notice that its
        // texts are out of date.
        reset_records(race_);
        method();
    }

  private:
    RaceData& race_;
};

TEST_F(LapWorker, PanelComposedBeforeAResetIsNotShownAfterIt) {
    arm(2);
    start_at(ten_oclock);
    clock.advance(20'000);
    register_pass(race, 1);
    ResetDuringHandOff resetting{race};
    std::vector<int32_t> shown_racers;
    TUpdate_Thread stale{race, resetting,
                         [&](int32_t k, const std::string&, const std::string&,
                             const std::string&) { shown_racers.push_back(k); }};
    stale.scan();
    EXPECT_TRUE(shown_racers.empty());
    // The lap counted before the hand-off is gone with the reset, and the scan does not write it
    // back.
    EXPECT_EQ(record(1).laps, 0);
}

TEST_F(LapWorker, TwoCrossingsBeforeTheCountMakeOneLap) {
    arm(2, 5'000);
    start_at(ten_oclock);
    clock.advance(30'000);
    register_pass(race, 1);
    clock.advance(1'500);  // a release after the press, before the worker ran
    // Replaces the first time, as the lap was not counted yet: it ends at 31'500, not 30'000.
    register_pass(race, 1);
    worker.scan();
    const TRacer r = record(1);
    EXPECT_EQ(r.laps, 1);
    EXPECT_EQ(r.lap_ms[1], 31'500);
    EXPECT_EQ(r.prev_pass_ms, ten_oclock + 31'500);
    EXPECT_EQ(shown.size(), 1u);
}

TEST_F(LapWorker, PendingRacersAboveTheCountAreLeftAlone) {
    arm(0);
    {
        std::lock_guard lock(race.racers_lock);
        // Set by hand with a count of zero. The scan must neither count it nor clear the flag, and
        // must not signal the places.
        race.racers[1].pending = true;
    }
    worker.scan();
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(record(1).pending);
    EXPECT_FALSE(race.places_event.wait(0));
}

TEST_F(LapWorker, LapLimitKeepsTheArraysAndTheFinishTime) {
    arm(1, 0);
    start_at(ten_oclock);
    for (int32_t n = 1; n <= max_laps; ++n) lap(1, n * 1'000);
    ASSERT_EQ(record(1).laps, max_laps);
    EXPECT_EQ(shown.back().laps, "120");

    lap(1, 121'000);  // refused while the race runs
    EXPECT_EQ(record(1).laps, max_laps);
    EXPECT_EQ(record(1).last_pass_ms, ten_oclock + 120'000);

    clock.set(ten_oclock + 125'000);
    stop_race_data(race);
    // Sets the finish time, 127'500 - 125'000 = 2'500, but adds no lap: the arrays end at
    // max_laps, so the values of lap 120 stay.
    lap(1, 127'500);  // the closing crossing
    const TRacer r = record(1);
    EXPECT_TRUE(r.closed);
    EXPECT_EQ(r.laps, max_laps);
    EXPECT_EQ(r.finish_ms, 2'500);
    EXPECT_EQ(r.pass_ms[max_laps], ten_oclock + 120'000);
    EXPECT_EQ(r.prev_pass_ms, ten_oclock + 120'000);
    EXPECT_EQ(r.lap_ms[max_laps], 1'000);
    EXPECT_EQ(shown.back().laps, "120");

    confirm_race_data(race);
    worker.scan();
    EXPECT_EQ(record(1).laps, max_laps);
    EXPECT_EQ(record(1).finish_ms, 2'500);
    // After the confirmation the lower label changes from the last lap to the seconds after the
    // finish.
    EXPECT_EQ(shown.back(), (Shown{1, "120", "01,00", "02,50", true}));
}

TEST_F(LapWorker, ClosingCrossingAfterTheLapLimitShowsTheStoredLastLap) {
    arm(1, 0);
    start_at(ten_oclock);
    for (int32_t n = 1; n < max_laps; ++n) lap(1, n * 1'000);
    lap(1, 121'340);  // lap 120 takes 2,34
    ASSERT_EQ(shown.back(), (Shown{1, "120", "01,00", "02,34", true}));

    clock.set(ten_oclock + 122'000);
    stop_race_data(race);
    lap(1, 124'550);  // 3,21 after lap 120, with no place left to store it
    EXPECT_EQ(record(1).laps, max_laps);
    EXPECT_EQ(record(1).lap_ms[max_laps], 2'340);
    EXPECT_EQ(record(1).finish_ms, 2'550);
    EXPECT_EQ(shown.back(), (Shown{1, "120", "01,00", "02,34", true}))
        << "the lower label shows a lap the record does not hold";
}

TEST_F(LapWorker, LapAcrossMidnight) {
    arm(1);
    start_at(platform::ms_per_day - 4'000);
    // The clock has wrapped: 4'000 before midnight plus 6'000 after it make a lap of 10'000, while
    // pass_ms keeps the time of day.
    clock.set(6'000);
    register_pass(race, 1);
    worker.scan();
    const TRacer r = record(1);
    EXPECT_EQ(r.lap_ms[1], 10'000);
    EXPECT_EQ(r.pass_ms[1], 6'000);
    EXPECT_EQ(shown.back().last, "10,00");
}

TEST_F(LapWorker, ConfirmationShowsEveryRacerWithItsSecondsAfterTheFinish) {
    arm(3);
    start_at(ten_oclock);
    lap(1, 10'000);
    lap(2, 11'000);
    clock.set(ten_oclock + 480'000);
    ASSERT_TRUE(finish_race_data(race));
    // Lap 2 takes 474'200 and is over the display limit; its 4'200 past the finish appear after
    // the confirmation, as 04,20.
    lap(1, 484'200);  // closes racer 1 with its last lap
    EXPECT_EQ(shown.back(), (Shown{1, "002", "10,00", ">99", true}));
    shown.clear();

    confirm_race_data(race);
    EXPECT_TRUE(race.places_event.wait(0));
    worker.scan();
    // Racers that did not cross after the finish show 00,00, and racer 3 gets its panel without a
    // single lap.
    EXPECT_EQ(shown, (std::vector<Shown>{{1, "002", "10,00", "04,20", true},
                                         {2, "001", "11,00", "00,00", true},
                                         {3, "000", "00,00", "00,00", true}}));
    EXPECT_EQ(record(1).laps, 2);
    EXPECT_EQ(record(2).laps, 1);
}

TEST_F(LapWorker, CrossingNotYetCountedAtTheConfirmationCountsOnce) {
    arm(2);
    start_at(ten_oclock);
    lap(1, 10'000);
    clock.set(ten_oclock + 480'000);
    ASSERT_TRUE(finish_race_data(race));
    clock.set(ten_oclock + 483'000);
    register_pass(race, 1);  // the worker has not run yet
    shown.clear();
    confirm_race_data(race);
    EXPECT_EQ(record(1).laps, 2) << "counted by the confirmation itself";
    // The lap is already counted, so this scan shows the panels and must not count it again. It
    // took 483'000 - 10'000 = 473'000.
    worker.scan();
    const TRacer r = record(1);
    EXPECT_EQ(r.laps, 2);
    EXPECT_EQ(r.lap_ms[2], 473'000);
    EXPECT_EQ(r.finish_ms, 3'000);
    EXPECT_EQ(shown.back().racer, 2);
    EXPECT_EQ(shown.front(), (Shown{1, "002", "10,00", "03,00", true}));
}

TEST_F(LapWorker, WorkerMeetingAHalfDoneConfirmationCountsTheCrossing) {
    arm(2);
    start_at(ten_oclock);
    clock.set(ten_oclock + 300'000);
    race.race_duration_ms.store(300'000);
    ASSERT_TRUE(finish_race_data(race));
    clock.set(ten_oclock + 304'000);
    register_pass(race, 2);
    // The confirmation has set the state but not yet reached the records.
    race.race_state.store(RaceState::race_finished_confirmed);
    worker.scan();
    EXPECT_EQ(shown, (std::vector<Shown>{{2, "001", ">99", "04,00", true}}));
    // Runs the whole confirmation after the scan has counted the crossing; laps must stay at 1.
    confirm_race_data(race);
    worker.scan();
    EXPECT_EQ(record(2).laps, 1);
    EXPECT_EQ(record(2).lap_ms[1], 304'000);
    EXPECT_EQ(shown.back(), (Shown{2, "001", ">99", "04,00", true}));
}

// The real thread against a UI side that the test drains.
class LapWorkerThread : public RaceTest {
  protected:
    platform::QueueDispatcher ui;
    std::mutex shown_mutex;
    std::vector<Shown> shown;

    std::unique_ptr<TUpdate_Thread> start_worker() {
        // The callback captures the fixture, so a test must destroy the worker before the fixture
        // ends; holding it in a local does that.
        return platform::create_running<TUpdate_Thread>(
            race, ui,
            [this](int32_t k, const std::string& laps, const std::string& best,
                   const std::string& last) {
                std::lock_guard lock(shown_mutex);
                shown.push_back({k, laps, best, last, false});
            });
    }
    std::size_t shown_count() {
        std::lock_guard lock(shown_mutex);
        return shown.size();
    }
};

TEST_F(LapWorkerThread, CountsEveryCrossingAndStopsCleanly) {
    arm(4, 1'000);
    start_at(ten_oclock);
    auto worker = start_worker();
    // Declared after worker and so destroyed before it, even when an ASSERT returns early. That is
    // the order the next test spells out: ui is closed, then the worker goes.
    testing::CloseOnExit closer{ui};
    for (int32_t n = 1; n <= 5; ++n) {
        // The next round has to wait until this one is counted, as two uncounted crossings of a
        // racer make one lap.
        clock.advance(2'000);
        for (int32_t k = 1; k <= 4; ++k) register_pass(race, k);
        // Each crossing is counted before the next one comes.
        ASSERT_TRUE(testing::drain_until(ui, [&] {
            for (int32_t k = 1; k <= 4; ++k)
                if (record(k).laps != n) return false;
            return true;
        }));
    }
    // Five rounds of four racers. The records are updated before the hand-off, so full lap counts
    // do not yet mean that the last panels were shown.
    ASSERT_TRUE(testing::drain_until(ui, [&] { return shown_count() == 20; }));
    for (int32_t k = 1; k <= 4; ++k) {
        EXPECT_EQ(record(k).best_lap_ms, 2'000);
        EXPECT_EQ(record(k).laps, 5);
    }
    std::lock_guard lock(shown_mutex);
    EXPECT_EQ(shown.back().laps, "005");
    EXPECT_EQ(shown.back().last, "02,00");
}

TEST_F(LapWorkerThread, StopsWhileWaitingInAHandOff) {
    arm(1, 0);
    start_at(ten_oclock);
    auto worker = start_worker();
    clock.advance(1'000);
    register_pass(race, 1);
    ASSERT_TRUE(ui.wait_for_request(10'000));
    // The worker is waiting for a request that nobody runs. Closing must end that wait, or reset()
    // could hang on the thread. The lap is already in the records by then, but its panel is not
    // shown.
    ui.close();
    worker.reset();
    EXPECT_EQ(shown_count(), 0u);
    EXPECT_EQ(record(1).laps, 1);
}

}  // namespace
}  // namespace engine
