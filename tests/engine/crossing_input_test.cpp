/*
 * Checks which key presses become crossings and what a press leaves in the racer's record. The
 * PassCase table calls register_pass on a prepared record and race state, and the short sequences
 * after it use the real arming, start and stop. The last part enters one level higher, at
 * keyboard_hook and press_pass, where a key code becomes a racer number and a bound sink is told
 * the verdict. Race and sink are bound by pointer, so the fixtures that bind them also unbind
 * them.
 */
#include "engine/crossing_input.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine_fixture.h"
#include "platform/core/key_codes.h"

namespace engine {
namespace {

using testing::RaceTest;
using testing::ten_oclock;

// A lap of 5 s from here ends 3 s into the next day, at 3,000, a smaller number than the one it
// began with.
constexpr int32_t just_before_midnight = platform::ms_per_day - 2'000;

// Times are distances, forward from the previous crossing and back from the key, so a row reads
// the same on both sides of midnight. The test turns them into times of day.
struct PassCase {
    const char* name;
    int32_t k;
    int32_t min_lap_ms;
    RaceState state;
    int32_t laps_before;
    bool closed_before;
    int32_t prev_pass_ms;   // last counted crossing (or the start)
    int32_t since_prev_ms;  // when the key comes, after prev_pass_ms
    int32_t since_stop_ms;  // the stop or finish moment lies this long before the key
    bool accepted;
    int32_t finish_ms;  // expected after the call
};

// Racers 1..15 are open (so only the rule under test can refuse) in a race of 8.
class RegisterPass : public RaceTest, public ::testing::WithParamInterface<PassCase> {
  protected:
    void SetUp() override {
        const PassCase& c = GetParam();
        arm(8, c.min_lap_ms);
        std::lock_guard lock(race.racers_lock);
        for (int32_t k = 1; k <= racer_slots; ++k) {
            TRacer& r = race.racers[k];
            r.closed = c.closed_before;
            r.laps = c.laps_before;
            r.prev_pass_ms = c.prev_pass_ms;
            r.last_pass_ms = c.prev_pass_ms;
        }
    }
};

TEST_P(RegisterPass, AcceptsOrRejects) {
    const PassCase& c = GetParam();
    const int32_t t = (c.prev_pass_ms + c.since_prev_ms) % platform::ms_per_day;
    clock.set(t);
    // The day is added before the remainder is taken, so the result can't be negative. In the row
    // midnight_between_finish_and_crossing the key comes at 7,000 and the finish 8,000 earlier:
    // -1,000 becomes 86,399,000, one second before midnight.
    race.stop_moment_ms.store((t - c.since_stop_ms + platform::ms_per_day) % platform::ms_per_day);
    race.race_state.store(c.state);
    // For a k outside the array, such as 0 or -3, record 1 is watched instead, so there is a valid
    // record to compare.
    const int32_t slot = c.k >= 1 && c.k <= racer_slots ? c.k : 1;
    const TRacer before = record(slot);

    EXPECT_EQ(register_pass(race, c.k), c.accepted);

    const TRacer after = record(slot);
    if (!c.accepted) {
        EXPECT_EQ(after, before);
        EXPECT_FALSE(race.lap_event.wait(0));
        return;
    }
    EXPECT_TRUE(after.pending);
    EXPECT_TRUE(after.uncounted);
    EXPECT_EQ(after.last_pass_ms, t);
    EXPECT_EQ(after.prev_pass_ms, c.prev_pass_ms) << "only the lap worker moves it";
    EXPECT_EQ(after.laps, c.laps_before) << "only the lap worker counts";
    EXPECT_EQ(after.finish_ms, c.finish_ms);
    const bool closing = c.state == RaceState::race_stopped || c.state == RaceState::race_finished;
    EXPECT_EQ(after.closed, closing);
    EXPECT_TRUE(race.lap_event.wait(0));
}

constexpr auto started = RaceState::race_started;
constexpr auto stopped = RaceState::race_stopped;
constexpr auto finished = RaceState::race_finished;

// Limits are tried from both sides: a lap of 5,000 ms is accepted and 4,999 refused, 119 laps
// accepted and 120 refused. After the stop or finish a racer with 120 laps is still accepted,
// because that crossing closes it. A minimum lap of zero or below accepts a key in the same
// millisecond as the previous crossing.
INSTANTIATE_TEST_SUITE_P(
    Table, RegisterPass,
    ::testing::Values(
        PassCase{"first_key_of_race_8", 8, 5'000, started, 0, false, ten_oclock, 6'000, 0, true, 0},
        PassCase{"k_above_racer_count", 9, 5'000, started, 0, false, ten_oclock, 6'000, 0, false,
                 0},
        PassCase{"k_12_in_race_of_8", 12, 5'000, started, 0, false, ten_oclock, 6'000, 0, false, 0},
        PassCase{"k_zero", 0, 5'000, started, 0, false, ten_oclock, 6'000, 0, false, 0},
        PassCase{"k_negative", -3, 5'000, started, 0, false, ten_oclock, 6'000, 0, false, 0},
        PassCase{"closed_racer", 2, 5'000, started, 0, true, ten_oclock, 6'000, 0, false, 0},
        PassCase{"min_lap_exactly_met", 2, 5'000, started, 0, false, ten_oclock, 5'000, 0, true, 0},
        PassCase{"min_lap_missed_by_1ms", 2, 5'000, started, 0, false, ten_oclock, 4'999, 0, false,
                 0},
        PassCase{"min_lap_zero_same_ms", 2, 0, started, 0, false, ten_oclock, 0, 0, true, 0},
        PassCase{"min_lap_negative", 2, -5'000, started, 3, false, ten_oclock, 0, 0, true, 0},
        PassCase{"closing_after_stop", 3, 5'000, stopped, 4, false, ten_oclock, 9'000, 2'500, true,
                 2'500},
        PassCase{"closing_after_finish", 3, 5'000, finished, 4, false, ten_oclock, 9'000, 700, true,
                 700},
        PassCase{"closing_at_the_stop_moment", 3, 5'000, stopped, 4, false, ten_oclock, 9'000, 0,
                 true, 0},
        PassCase{"after_stop_still_min_lap", 3, 5'000, stopped, 4, false, ten_oclock, 4'999, 100,
                 false, 0},
        PassCase{"lap_119_accepted", 4, 5'000, started, 119, false, ten_oclock, 6'000, 0, true, 0},
        PassCase{"lap_limit_in_race", 4, 5'000, started, 120, false, ten_oclock, 6'000, 0, false,
                 0},
        PassCase{"lap_limit_closing_after_stop", 4, 5'000, stopped, 120, false, ten_oclock, 6'000,
                 1'000, true, 1'000},
        PassCase{"lap_limit_closing_after_finish", 4, 5'000, finished, 120, false, ten_oclock,
                 6'000, 1'000, true, 1'000},
        PassCase{"midnight_min_lap_met", 5, 5'000, started, 2, false, just_before_midnight, 5'000,
                 0, true, 0},
        PassCase{"midnight_min_lap_missed", 5, 5'000, started, 2, false, just_before_midnight,
                 4'999, 0, false, 0},
        PassCase{"midnight_between_finish_and_crossing", 5, 5'000, finished, 2, false,
                 just_before_midnight, 9'000, 8'000, true, 8'000}),
    [](const auto& info) { return std::string(info.param.name); });

class Crossings : public RaceTest {};

// The stop is at 60 s and the first key 3 s later, hence a finish of 3,000 ms. The second key
// comes 5 s after that, beyond the minimum lap of 1 s, so it is refused because the racer is
// closed.
TEST_F(Crossings, SecondKeyAfterTheClosingCrossingIsIgnored) {
    arm(4, 1'000);
    start_at(ten_oclock);
    clock.set(ten_oclock + 60'000);
    stop_race_data(race);
    clock.advance(3'000);
    register_pass(race, 1);
    // Uses up the signal of the first key; otherwise the last check could not tell whether the
    // second key woke the worker.
    ASSERT_TRUE(race.lap_event.wait(0));
    const TRacer closed = record(1);
    EXPECT_TRUE(closed.closed);
    EXPECT_EQ(closed.finish_ms, 3'000);
    clock.advance(5'000);
    register_pass(race, 1);
    EXPECT_EQ(record(1), closed);
    EXPECT_FALSE(race.lap_event.wait(0));
}

TEST_F(Crossings, NothingRegistersBeforeTheFirstRaceIsArmed) {
    reset_records(race);
    // The presses cover the racers that have a key and the check covers all slots, so a press that
    // landed on another record would show.
    for (int32_t k = 1; k <= keyed_racers; ++k) register_pass(race, k);
    for (int32_t k = 1; k <= racer_slots; ++k) EXPECT_FALSE(record(k).pending) << k;
    EXPECT_FALSE(race.lap_event.wait(0));
}

TEST_F(Crossings, ArmedButNotStartedEveryRacerIsClosed) {
    arm(12);
    clock.advance(60'000);
    for (int32_t k = 1; k <= keyed_racers; ++k) register_pass(race, k);
    for (int32_t k = 1; k <= racer_slots; ++k) EXPECT_FALSE(record(k).pending) << k;
}

// A result of 1 means that the hook consumed the key, 0 that it lets the key pass on. flags
// carries the release and repeat bits.
struct KeyCase {
    const char* name;
    uintptr_t key;
    intptr_t flags;
    intptr_t result;
    int32_t racer;  // 0: none registered
};

class KeyboardHook : public RaceTest, public ::testing::WithParamInterface<KeyCase> {
  protected:
    void SetUp() override {
        // Twelve racers give each of F1 to F12 a racer, and a minimum lap of 0 keeps timing from
        // refusing a press.
        arm(12, 0);
        start_at(ten_oclock);
        clock.advance(10'000);
        bind_keyboard_race(&race);
    }
    // race is destroyed with the fixture, so the hook must not keep its pointer.
    void TearDown() override { bind_keyboard_race(nullptr); }
};

TEST_P(KeyboardHook, MapsFunctionKeysToRacers) {
    const KeyCase& c = GetParam();
    EXPECT_EQ(keyboard_hook(platform::HC_ACTION, c.key, c.flags), c.result);
    for (int32_t k = 1; k <= racer_slots; ++k) EXPECT_EQ(record(k).pending, k == c.racer) << k;
}

// The racer is the key code less 0x6F: 0x70 is racer 1 and 0x7B racer 12. In 0x5'0072 the bits
// above the key code are dropped, which leaves 0x72, racer 3.
INSTANTIATE_TEST_SUITE_P(
    Table, KeyboardHook,
    ::testing::Values(KeyCase{"F1", 0x70, 0, 1, 1}, KeyCase{"F2", 0x71, 0, 1, 2},
                      KeyCase{"F12", 0x7B, 0, 1, 12}, KeyCase{"below_F1", 0x6F, 0, 0, 0},
                      KeyCase{"F13", 0x7C, 0, 0, 0}, KeyCase{"digit_1", '1', 0, 0, 0},
                      KeyCase{"high_bits_ignored", 0x5'0072, 0, 1, 3},
                      KeyCase{"release_counts_too", 0x74, platform::KF_RELEASE, 1, 5},
                      KeyCase{"repeat_counts_too", 0x75, platform::KF_REPEAT, 1, 6}),
    [](const auto& info) { return std::string(info.param.name); });

// What a key sink (the tones) is told: each fresh press with its verdict, never an auto-repeat
// or a release, which are judged all the same.
class KeySinkTold : public RaceTest, public KeySink {
  protected:
    struct Told {
        int32_t racer;
        bool accepted;
        bool operator==(const Told&) const = default;
    };
    void SetUp() override {
        arm(12, 5'000);
        start_at(ten_oclock);
        clock.advance(1'000);  // too soon after the start for any lap
        bind_keyboard_race(&race);
        bind_key_sink(this);
    }
    // The sink is this object itself, so it has to be unbound before the fixture is destroyed.
    void TearDown() override {
        bind_key_sink(nullptr);
        bind_keyboard_race(nullptr);
    }
    void key_pressed(int32_t racer, bool accepted) noexcept override {
        told.push_back({racer, accepted});
    }
    std::vector<Told> told;
};

// The first F1 comes at 1 s, under the minimum lap of 5 s, and is told as refused. At 11 s the
// repeat of F1 and the release of F2 register crossings untold, F12 is told as accepted, and 0x41
// belongs to no racer.
TEST_F(KeySinkTold, FreshPressesOnlyWithTheirVerdict) {
    keyboard_hook(platform::HC_ACTION, 0x70, 1);  // F1, too soon
    clock.advance(10'000);
    keyboard_hook(platform::HC_ACTION, 0x70, 1 | platform::KF_REPEAT);  // held: a lap, untold
    keyboard_hook(platform::HC_ACTION, 0x71, 1 | platform::KF_RELEASE | platform::KF_REPEAT);
    keyboard_hook(platform::HC_ACTION, 0x7B, 1);  // F12: a lap
    keyboard_hook(platform::HC_ACTION, 0x41, 1);  // not a racer's key
    EXPECT_EQ(told, (std::vector<Told>{{1, false}, {12, true}}));
    EXPECT_TRUE(record(1).pending) << "a repeat is judged as ever";
    EXPECT_TRUE(record(2).pending) << "and so is a release";
}

TEST_F(KeySinkTold, PressPassTellsTheVerdictAndUnboundTellsNoOne) {
    EXPECT_FALSE(press_pass(race, 2));
    clock.advance(10'000);
    EXPECT_TRUE(press_pass(race, 2));
    EXPECT_FALSE(press_pass(race, 13));  // no racer 13 in a race of 12
    // With no sink bound, press_pass still returns its verdict, while the list stays at three
    // entries.
    bind_key_sink(nullptr);
    EXPECT_TRUE(press_pass(race, 3));
    EXPECT_EQ(told, (std::vector<Told>{{2, false}, {2, true}, {13, false}}));
}

// F1 is consumed even with no race to receive it, while 0x41 is passed on: with nothing bound, the
// key alone decides the result.
TEST(KeyboardHookUnbound, FunctionKeysAreConsumedEvenWithoutARace) {
    bind_keyboard_race(nullptr);
    EXPECT_EQ(keyboard_hook(platform::HC_ACTION, 0x70, 0), 1);
    EXPECT_EQ(keyboard_hook(platform::HC_ACTION, 0x41, 0), 0);
}

}  // namespace
}  // namespace engine
