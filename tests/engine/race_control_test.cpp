#include "engine/race_control.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <mutex>

#include "engine/clock_thread.h"
#include "engine/crossing_input.h"
#include "engine/places_thread.h"
#include "engine/update_thread.h"
#include "engine_fixture.h"

namespace engine {
namespace {

using testing::RaceTest;
using testing::ten_oclock;

class RaceControl : public RaceTest {};

TEST_F(RaceControl, ArmingTakesTheSettingsAndLeavesTheState) {
    race.race_state.store(RaceState::preparation_aborted);
    RaceSettings s;
    s.racer_count = 7;
    s.min_lap_ms = -3'000;
    s.race_duration_ms = 360'000;
    s.event_datetime = {2024, 5, 18, 14, 7, 33};
    s.class_token = "Eco-expert";
    s.heat_token = "Race2";
    s.group_token = "Final";
    s.class_text = "Эксперт, 6 мин";
    s.heat_text = "Заезд 2";
    s.group_text = "Финал";
    arm_race(race, s);
    EXPECT_EQ(race.racer_count.load(), 7);
    EXPECT_EQ(race.min_lap_ms.load(), -3'000);
    EXPECT_EQ(race.race_duration_ms.load(), 360'000);
    EXPECT_EQ(race.settings.event_datetime.minute, 7);
    EXPECT_EQ(race.settings.event_datetime.year, 2024);
    EXPECT_EQ(race.settings.class_token, "Eco-expert");
    EXPECT_EQ(race.settings.heat_token, "Race2");
    EXPECT_EQ(race.settings.group_token, "Final");
    EXPECT_EQ(race.settings.class_text, "Эксперт, 6 мин");
    EXPECT_EQ(race.settings.heat_text, "Заезд 2");
    EXPECT_EQ(race.settings.group_text, "Финал");
    EXPECT_EQ(race.race_state.load(), RaceState::preparation_aborted);
}

TEST_F(RaceControl, ResetClearsAllFifteenAndClosesThem) {
    {
        std::lock_guard lock(race.racers_lock);
        for (TRacer& r : race.racers) {
            r.laps = 3;
            r.closed = false;
            r.pending = true;
            r.uncounted = true;
            r.lap_ms[120] = 5;
            r.finish_ms = 9;
        }
    }
    reset_records(race);
    for (int32_t k = 1; k <= racer_slots; ++k) EXPECT_EQ(record(k), TRacer{}) << k;
    EXPECT_TRUE(record(15).closed);
}

TEST_F(RaceControl, StartOpensTheRacersOfTheRaceOnly) {
    arm(5);
    start_at(ten_oclock + 123);
    EXPECT_EQ(race.race_start_ms.load(), ten_oclock + 123);
    EXPECT_EQ(race.clock_origin_ms.load(), ten_oclock + 123);
    EXPECT_EQ(race.race_state.load(), RaceState::race_started);
    for (int32_t k = 1; k <= racer_slots; ++k) {
        const TRacer r = record(k);
        EXPECT_EQ(r.closed, k > 5) << k;
        EXPECT_EQ(r.prev_pass_ms, k <= 5 ? ten_oclock + 123 : 0) << k;
    }
}

TEST_F(RaceControl, FewerRacersAfterALargerRaceKeepTheOthersClosed) {
    arm(12);
    start_at(ten_oclock);
    race.race_state.store(RaceState::preparation_aborted);
    arm(5, 0);
    start_at(ten_oclock + 60'000);
    clock.advance(1'000);
    for (int32_t k = 1; k <= keyed_racers; ++k) register_pass(race, k);
    for (int32_t k = 1; k <= racer_slots; ++k) EXPECT_EQ(record(k).pending, k <= 5) << k;
}

TEST_F(RaceControl, StopTakesItsMomentAndCancelAborts) {
    arm(2);
    start_at(ten_oclock);
    clock.advance(90'000);
    stop_race_data(race);
    EXPECT_EQ(race.stop_moment_ms.load(), ten_oclock + 90'000);
    EXPECT_EQ(race.race_state.load(), RaceState::race_stopped);
    cancel_race_data(race);
    EXPECT_EQ(race.race_state.load(), RaceState::preparation_aborted);
    EXPECT_EQ(race.stop_moment_ms.load(), ten_oclock + 90'000);
}

struct FinishCase {
    const char* name;
    RaceState state;
    int32_t start_ms;
    int32_t elapsed_ms;
    bool takes_effect;
};

class FinishRace : public RaceTest, public ::testing::WithParamInterface<FinishCase> {};

TEST_P(FinishRace, OnlyARunningRaceWhoseTimeIsUp) {
    const FinishCase& c = GetParam();
    arm(3, 5'000, 300'000);
    start_at(c.start_ms);
    race.race_state.store(c.state);
    race.stop_moment_ms.store(7);
    clock.advance(c.elapsed_ms);
    EXPECT_EQ(finish_race_data(race), c.takes_effect);
    if (c.takes_effect) {
        EXPECT_EQ(race.race_state.load(), RaceState::race_finished);
        EXPECT_EQ(race.stop_moment_ms.load(), clock.now());
    } else {
        EXPECT_EQ(race.race_state.load(), c.state);
        EXPECT_EQ(race.stop_moment_ms.load(), 7);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, FinishRace,
    ::testing::Values(
        FinishCase{"exactly_at_length", RaceState::race_started, ten_oclock, 300'000, true},
        FinishCase{"one_ms_early", RaceState::race_started, ten_oclock, 299'999, false},
        FinishCase{"late", RaceState::race_started, ten_oclock, 301'000, true},
        FinishCase{"already_stopped", RaceState::race_stopped, ten_oclock, 400'000, false},
        FinishCase{"already_finished", RaceState::race_finished, ten_oclock, 400'000, false},
        FinishCase{"cancelled", RaceState::preparation_aborted, ten_oclock, 400'000, false},
        FinishCase{"across_midnight", RaceState::race_started, platform::ms_per_day - 100'000,
                   300'000, true},
        FinishCase{"across_midnight_early", RaceState::race_started, platform::ms_per_day - 100'000,
                   299'999, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RaceControl, ConfirmationClosesMarksAndCountsWhatWasAccepted) {
    arm(3, 1'000, 300'000);
    start_at(ten_oclock);
    {
        std::lock_guard lock(race.racers_lock);
        race.racers[5].laps = 4;  // a stale record above the count
    }
    clock.advance(300'000);
    ASSERT_TRUE(finish_race_data(race));
    clock.advance(2'000);
    register_pass(race, 2);
    ASSERT_TRUE(race.lap_event.wait(0));

    confirm_race_data(race);
    EXPECT_EQ(race.race_state.load(), RaceState::race_finished_confirmed);
    for (int32_t k = 1; k <= 3; ++k) {
        const TRacer r = record(k);
        EXPECT_TRUE(r.closed) << k;
        EXPECT_TRUE(r.pending) << k;
        EXPECT_FALSE(r.uncounted) << k;
        EXPECT_EQ(r.finish_ms, k == 2 ? 2'000 : 0) << k;
        EXPECT_EQ(r.laps, k == 2 ? 1 : 0) << k;
    }
    EXPECT_EQ(record(2).lap_ms[1], 302'000);
    EXPECT_FALSE(record(5).pending);
    EXPECT_EQ(record(5).laps, 4);
    EXPECT_TRUE(race.lap_event.wait(0));
    EXPECT_TRUE(race.places_event.wait(0));

    clock.advance(10'000);
    register_pass(race, 1);
    EXPECT_FALSE(race.lap_event.wait(0)) << "no crossing after the confirmation";
}

// The lap worker runs freely while a crossing and the confirmation follow each
// other at once: whichever side gets to the crossing first, it is one lap.
TEST_F(RaceControl, ConfirmationRacingTheLapWorkerCountsTheCrossingOnce) {
    platform::QueueDispatcher ui;
    std::mutex m;
    std::map<int32_t, std::string> last_shown;
    auto worker = platform::create_running<TUpdate_Thread>(
        race, ui,
        [&](int32_t k, const std::string& laps, const std::string&, const std::string& last) {
            std::lock_guard lock(m);
            last_shown[k] = laps + " " + last;
        });
    testing::CloseOnExit closer{ui};

    for (int round = 0; round < 40; ++round) {
        arm(2, 1'000, 60'000);
        start_at(ten_oclock);
        clock.advance(60'000);
        ASSERT_TRUE(finish_race_data(race));
        const int32_t after_finish = 1'230 + 10 * round;
        clock.advance(after_finish);
        register_pass(race, 1);
        confirm_race_data(race);
        EXPECT_EQ(record(1).laps, 1);
        char seconds[8];
        std::snprintf(seconds, sizeof seconds, "01,%02d", 23 + round);
        const std::string confirmed_1 = std::string("001 ") + seconds;
        ASSERT_TRUE(testing::drain_until(ui, [&] {
            std::lock_guard lock(m);
            return last_shown[1] == confirmed_1 && last_shown[2] == "000 00,00";
        })) << round;
        testing::drain_for(ui, std::chrono::milliseconds(5));
        const TRacer r = record(1);
        EXPECT_EQ(r.laps, 1) << round;
        EXPECT_EQ(r.lap_ms[1], 60'000 + after_finish) << round;
        EXPECT_EQ(r.finish_ms, after_finish) << round;
        EXPECT_FALSE(r.uncounted);
        std::lock_guard lock(m);
        // The confirmed display is the last one for each racer.
        EXPECT_EQ(last_shown[1], confirmed_1) << round;
        EXPECT_EQ(last_shown[2], "000 00,00") << round;
        last_shown.clear();
    }
}

// All three workers and the data halves of the commands, as the scoreboard drives them.
TEST_F(RaceControl, WholeRaceWithAllThreeWorkers) {
    platform::QueueDispatcher ui;
    std::mutex m;
    std::map<int32_t, std::string> panels;
    PlaceTexts places{};
    std::string clock_text;
    auto lap_worker = platform::create_running<TUpdate_Thread>(
        race, ui,
        [&](int32_t k, const std::string& laps, const std::string& best, const std::string& last) {
            std::lock_guard lock(m);
            panels[k] = laps + " " + best + " " + last;
        });
    auto clock_worker = platform::create_running<TClock_Thread>(
        race, ui,
        [&](const std::string& mm, const std::string& ss) {
            std::lock_guard lock(m);
            clock_text = mm + ":" + ss;
        },
        [&] { finish_race_data(race); });
    auto standings_worker =
        platform::create_running<TPlaces_Thread>(race, ui, [&](const PlaceTexts& texts) {
            std::lock_guard lock(m);
            places = texts;
        });
    testing::CloseOnExit closer{ui};
    auto settled = [&](auto&& pred) {
        return testing::drain_until(ui, [&] {
            std::lock_guard lock(m);
            return pred();
        });
    };

    arm(3, 5'000, 300'000);
    start_at(ten_oclock);
    const int32_t laps_of[] = {0, 4, 5, 4};
    for (int32_t n = 1; n <= 5; ++n) {
        for (int32_t k = 1; k <= 3; ++k) {
            if (n > laps_of[k]) continue;
            clock.set(ten_oclock + n * (50'000 + k * 1'000));
            register_pass(race, k);
            ASSERT_TRUE(settled([&] { return record(k).laps == n && !record(k).pending; }));
        }
    }
    clock.set(ten_oclock + 299'000);
    ASSERT_TRUE(settled([&] { return clock_text == "04:59"; }));
    // The clock worker notices the end of the race by itself.
    clock.set(ten_oclock + 300'000);
    ASSERT_TRUE(settled([&] { return race.race_state.load() == RaceState::race_finished; }));
    EXPECT_EQ(race.stop_moment_ms.load(), ten_oclock + 300'000);

    clock.set(ten_oclock + 301'500);
    register_pass(race, 3);  // closes racer 3 with its fifth lap
    ASSERT_TRUE(settled([&] { return record(3).laps == 5 && !record(3).pending; }));
    clock.set(ten_oclock + 302'000);
    register_pass(race, 1);  // racer 1's fifth lap, confirmed before the worker may count it
    confirm_race_data(race);
    ASSERT_TRUE(settled([&] {
        return panels[1] == "005 51,00 02,00" && places[1] == "03" && places[2] == "01" &&
               places[3] == "02";
    }));
    testing::drain_for(ui, std::chrono::milliseconds(50));
    for (int32_t k = 1; k <= 3; ++k) EXPECT_FALSE(record(k).pending) << k;
    std::lock_guard lock(m);
    EXPECT_EQ(panels[1], "005 51,00 02,00");
    EXPECT_EQ(panels[2], "005 52,00 00,00");
    EXPECT_EQ(panels[3], "005 53,00 01,50");
    EXPECT_EQ(places[0], "01");
    EXPECT_EQ(clock_text, "04:59") << "the last update before the finish stays";
}

}  // namespace
}  // namespace engine
