#include <gtest/gtest.h>

#include "engine/crossing_input.h"
#include "engine_fixture.h"

namespace engine {
namespace {

using testing::RaceTest;
using testing::ten_oclock;

constexpr auto started = RaceState::race_started;
constexpr auto stopped = RaceState::race_stopped;
constexpr auto finished = RaceState::race_finished;
constexpr auto confirmed = RaceState::race_finished_confirmed;

struct AtCase {
    const char* name;
    RaceState state;
    bool closed_before;
    int32_t laps_before;
    int32_t prev_after_start_ms;    // the racer's last counted crossing, after the start
    int32_t now_after_start_ms;     // the program's clock when the report arrives
    int32_t stop_after_start_ms;    // the stop or finish moment
    int32_t moment_after_start_ms;  // the crossing's stamped moment (may be negative)
    bool accepted;
    int32_t counted_ms;  // the lap's moment after the start, when accepted
    bool closes;
    int32_t finish_ms;
};

// A race of 4 started at ten o'clock, shortest lap 5 s; racer 2 is the one reported.
class PassAt : public RaceTest, public ::testing::WithParamInterface<AtCase> {};

TEST_P(PassAt, TakesTheCrossingAtItsMoment) {
    const AtCase& c = GetParam();
    arm(4, 5'000);
    start_at(ten_oclock);
    {
        std::lock_guard lock(race.racers_lock);
        TRacer& r = race.racers[2];
        r.closed = c.closed_before;
        r.laps = c.laps_before;
        r.prev_pass_ms = ten_oclock + c.prev_after_start_ms;
        r.last_pass_ms = r.prev_pass_ms;
    }
    race.stop_moment_ms.store(ten_oclock + c.stop_after_start_ms);
    race.race_state.store(c.state);
    clock.set(ten_oclock + c.now_after_start_ms);
    const TRacer before = record(2);

    EXPECT_EQ(register_pass_at(race, 2, ten_oclock + c.moment_after_start_ms), c.accepted);

    const TRacer after = record(2);
    if (!c.accepted) {
        EXPECT_EQ(after, before);
        EXPECT_FALSE(race.lap_event.wait(0));
        return;
    }
    EXPECT_EQ(after.laps, std::min(c.laps_before + 1, max_laps)) << "counted at once";
    EXPECT_EQ(after.last_pass_ms, ten_oclock + c.counted_ms);
    if (c.laps_before < max_laps) {
        EXPECT_EQ(after.pass_ms[after.laps], ten_oclock + c.counted_ms);
        EXPECT_EQ(after.lap_ms[after.laps], c.counted_ms - c.prev_after_start_ms);
    }
    EXPECT_FALSE(after.uncounted);
    EXPECT_TRUE(after.pending) << "the worker still shows it";
    EXPECT_EQ(after.closed, c.closes);
    EXPECT_EQ(after.finish_ms, c.finish_ms);
    EXPECT_TRUE(race.lap_event.wait(0));
}

INSTANTIATE_TEST_SUITE_P(
    Table, PassAt,
    ::testing::Values(
        AtCase{"accepted_at_its_moment", started, false, 0, 0, 9'000, 0, 6'000, true, 6'000, false,
               0},
        AtCase{"shortest_lap_exactly", started, false, 2, 20'000, 26'000, 0, 25'000, true, 25'000,
               false, 0},
        AtCase{"too_soon", started, false, 2, 20'000, 30'000, 0, 24'999, false, 0, false, 0},
        AtCase{"before_the_last_counted", started, false, 2, 20'000, 30'000, 0, 19'000, false, 0,
               false, 0},
        AtCase{"before_the_start", started, false, 0, 0, 3'000, 0, -500, false, 0, false, 0},
        AtCase{"closed_racer", started, true, 3, 20'000, 40'000, 0, 30'000, false, 0, false, 0},
        AtCase{"ahead_of_the_clock_taken_as_now", started, false, 0, 0, 9'000, 0, 9'300, true,
               9'000, false, 0},
        AtCase{"closing_after_the_stop", stopped, false, 4, 50'000, 70'000, 60'000, 62'000, true,
               62'000, true, 2'000},
        AtCase{"closing_after_the_finish", finished, false, 4, 50'000, 70'000, 60'000, 60'700, true,
               60'700, true, 700},
        AtCase{"before_the_stop_a_lap_not_closing", stopped, false, 4, 50'000, 60'050, 60'000,
               59'980, true, 59'980, false, 0},
        AtCase{"after_the_stop_still_shortest_lap", stopped, false, 4, 58'000, 70'000, 60'000,
               62'000, false, 0, false, 0},
        AtCase{"lap_limit_in_race", started, false, 120, 0, 70'000, 0, 60'000, false, 0, false, 0},
        AtCase{"lap_limit_closing", stopped, false, 120, 50'000, 70'000, 60'000, 61'000, true,
               61'000, true, 1'000},
        AtCase{"confirmed_race", confirmed, false, 4, 50'000, 70'000, 60'000, 61'000, false, 0,
               false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

class PassAtRace : public RaceTest {};

TEST_F(PassAtRace, NothingBeforeTheRaceStarts) {
    arm(4, 0);
    clock.advance(60'000);
    EXPECT_FALSE(register_pass_at(race, 1, ten_oclock + 30'000));
    EXPECT_FALSE(record(1).pending);
}

TEST_F(PassAtRace, OutsideTheRaceRefused) {
    arm(4, 0);
    start_at(ten_oclock);
    clock.advance(60'000);
    for (int32_t k : {0, -1, 5, 12, 16})
        EXPECT_FALSE(register_pass_at(race, k, ten_oclock + 1)) << k;
}

TEST_F(PassAtRace, TheKeyAndTheDecoderOnOneCrossingCountOnce) {
    arm(4, 5'000);
    start_at(ten_oclock);
    clock.set(ten_oclock + 30'000);
    ASSERT_TRUE(register_pass(race, 1));  // the key first, not yet counted by a worker
    clock.set(ten_oclock + 30'200);
    // The decoder stamped it 150 ms before the key and reported it 200 ms after.
    EXPECT_FALSE(register_pass_at(race, 1, ten_oclock + 29'850));
    const TRacer r = record(1);
    EXPECT_EQ(r.laps, 1);
    EXPECT_EQ(r.pass_ms[1], ten_oclock + 30'000) << "the earlier-arriving report's moment";
    EXPECT_FALSE(r.uncounted);
}

TEST_F(PassAtRace, AWaitingKeyCrossingIsNotLostToALaterReport) {
    arm(4, 5'000);
    start_at(ten_oclock);
    clock.set(ten_oclock + 30'000);
    ASSERT_TRUE(register_pass(race, 3));
    clock.set(ten_oclock + 40'000);
    ASSERT_TRUE(register_pass_at(race, 3, ten_oclock + 36'000));
    const TRacer r = record(3);
    ASSERT_EQ(r.laps, 2);
    EXPECT_EQ(r.pass_ms[1], ten_oclock + 30'000);
    EXPECT_EQ(r.pass_ms[2], ten_oclock + 36'000);
    EXPECT_EQ(r.lap_ms[2], 6'000);
}

TEST_F(PassAtRace, HeldWhileARestoreIsAsked) {
    arm(4, 5'000);
    start_at(ten_oclock);
    hold_crossings(race);
    clock.set(ten_oclock + 20'000);
    EXPECT_TRUE(register_pass_at(race, 2, ten_oclock + 19'000));
    EXPECT_FALSE(record(2).pending);
    release_held_crossings(race);
    const TRacer r = record(2);
    ASSERT_EQ(r.laps, 1);
    EXPECT_EQ(r.pass_ms[1], ten_oclock + 19'000);
}

}  // namespace
}  // namespace engine
