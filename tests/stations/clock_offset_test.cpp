#include "stations/clock_offset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <utility>

namespace stations {
namespace {

// A station's clock against the program's: `offset_ms` ahead of it at program time 0, and
// running `drift_ppm` parts per million fast.
struct StationClock {
    int64_t offset_ms;
    double drift_ppm = 0;
    int64_t read(int64_t program_ms) const {
        return program_ms - offset_ms +
               static_cast<int64_t>(
                   std::llround(static_cast<double>(program_ms) * drift_ppm / 1e6));
    }
};

// A round trip starting at the program's `at_ms`, with the given delays each way.
ClockSample round_trip(const StationClock& station, int64_t at_ms, int64_t there_ms,
                       int64_t back_ms) {
    return {station.read(at_ms), at_ms + there_ms, station.read(at_ms + there_ms + back_ms)};
}

TEST(ClockOffset, NothingKnownBeforeARoundTrip) {
    ClockOffset offset;
    EXPECT_FALSE(offset.known());
    EXPECT_EQ(offset.uncertainty_ms(), 0);
}

TEST(ClockOffset, AFixedSymmetricDelayGivesTheExactOffset) {
    const StationClock station{-987654};
    ClockOffset offset;
    for (int64_t t = 1000; t < 20000; t += 1000) offset.add(round_trip(station, t, 40, 40));
    ASSERT_TRUE(offset.known());
    for (int64_t program : {5000, 19000, 60000}) {
        EXPECT_NEAR(offset.to_program(station.read(program)), program, 1) << program;
    }
    EXPECT_EQ(offset.uncertainty_ms(), 40);
}

TEST(ClockOffset, AJitteredDelayStaysWithinTheUncertainty) {
    const StationClock station{123456};
    std::mt19937 random(11);
    std::uniform_int_distribution<int64_t> delay(5, 120);
    ClockOffset offset;
    for (int64_t t = 0; t < 60000; t += 500) {
        offset.add(round_trip(station, t, delay(random), delay(random)));
    }
    const int64_t error = std::llabs(offset.to_program(station.read(61000)) - 61000);
    EXPECT_LE(error, offset.uncertainty_ms());
    EXPECT_LE(offset.uncertainty_ms(), 60);
}

TEST(ClockOffset, OneSlowRoundTripAmongFastOnesIsIgnored) {
    const StationClock station{5000};
    ClockOffset offset;
    for (int64_t t = 0; t < 4000; t += 400) {
        // An answer that sat 900 ms in a phone's radio, one way only, would move the offset
        // by 450 ms were it taken.
        const bool slow = t == 2000;
        offset.add(round_trip(station, t, 10, slow ? 900 : 10));
    }
    EXPECT_NEAR(offset.to_program(station.read(3000)), 3000, 1);
    EXPECT_EQ(offset.uncertainty_ms(), 10);
}

TEST(ClockOffset, ADriftingClockIsFollowedPastTheLastRoundTrip) {
    // 200 ppm fast: 120 ms over ten minutes. A tap made a minute after the last round trip
    // (the phone's Wi-Fi down) still lands within a few milliseconds.
    const StationClock station{-42000, 200};
    std::mt19937 random(3);
    std::uniform_int_distribution<int64_t> delay(8, 40);
    ClockOffset offset;
    int64_t t = 0;
    for (; t <= 600000; t += 2500) offset.add(round_trip(station, t, delay(random), delay(random)));
    const int64_t tap = t + 60000;
    EXPECT_NEAR(offset.to_program(station.read(tap)), tap, 4);
    // Within the stretches remembered, too.
    EXPECT_NEAR(offset.to_program(station.read(590000)), 590000, 4);
}

TEST(ClockOffset, FollowsAChangeOfDrift) {
    // A phone warming up in the sun: 300 ppm fast for ten minutes, then 300 ppm slow. Only the
    // recent stretches are remembered, so the line follows the drift of now, not an average
    // of both.
    const auto station = [](int64_t program_ms) {
        const int64_t turn = 600000;
        const int64_t fast = std::min(program_ms, turn);
        const int64_t slow = std::max<int64_t>(program_ms - turn, 0);
        return program_ms + 7000 + fast * 3 / 10000 - slow * 3 / 10000;
    };
    ClockOffset offset;
    for (int64_t t = 0; t <= 1200000; t += 2500) offset.add({station(t), t + 15, station(t + 30)});
    EXPECT_NEAR(offset.to_program(station(1210000)), 1210000, 3);
}

TEST(ClockOffset, ABackwardsRoundTripSaysNothing) {
    ClockOffset offset;
    offset.add({5000, 100, 4000});
    EXPECT_FALSE(offset.known());
}

// A round trip the program starts at its `at_ms` and measures itself: the station reads its
// clock `there_ms` later and the answer takes `back_ms` to return.
ProgramSample program_round_trip(const StationClock& station, int64_t at_ms, int64_t there_ms,
                                 int64_t back_ms) {
    return {at_ms, station.read(at_ms + there_ms), at_ms + there_ms + back_ms};
}

TEST(ClockOffset, AProgramMeasuredRoundTripGivesTheOffset) {
    const StationClock station{-1'700'000'000'000};  // a phone's wall clock against a race's
    ClockOffset offset;
    offset.add_measured(program_round_trip(station, 2000, 25, 25));
    ASSERT_TRUE(offset.known());
    EXPECT_EQ(offset.to_program(station.read(2500)), 2500);
    EXPECT_EQ(offset.uncertainty_ms(), 25);
}

TEST(ClockOffset, AProgramMeasuredOneWayDelayStaysWithinTheUncertainty) {
    const StationClock station{31337};
    for (const auto& [there, back] : {std::pair{0, 80}, std::pair{80, 0}, std::pair{5, 60}}) {
        ClockOffset offset;
        offset.add_measured(program_round_trip(station, 1000, there, back));
        const int64_t error = std::llabs(offset.to_program(station.read(3000)) - 3000);
        EXPECT_LE(error, offset.uncertainty_ms()) << there << "/" << back;
    }
}

TEST(ClockOffset, ProgramMeasuredRoundTripsFollowADrift) {
    const StationClock station{-42000, 200};
    ClockOffset offset;
    int64_t t = 0;
    for (; t <= 600000; t += 2500) offset.add_measured(program_round_trip(station, t, 20, 20));
    const int64_t tap = t + 60000;
    EXPECT_NEAR(offset.to_program(station.read(tap)), tap, 3);
    // Mixed with the page-measured form, the fastest of a stretch wins whichever side measured.
    offset.add(round_trip(station, t + 1000, 1, 1));
    EXPECT_EQ(offset.uncertainty_ms(), 1);
}

TEST(ClockOffset, ARoundTripOnAnotherBaseContradictsTheRemembered) {
    const StationClock station{-42000};
    ClockOffset offset;
    EXPECT_FALSE(offset.contradicts(program_round_trip(station, 0, 5, 5), 2));
    for (int64_t t = 0; t < 20000; t += 1000)
        offset.add_measured(program_round_trip(station, t, 5, 5));
    ASSERT_EQ(offset.uncertainty_ms(), 5);
    struct Case {
        int64_t shift_ms;  // the station's clock moved by
        int64_t there_ms, back_ms;
        bool contradicts;
    };
    for (const Case& c :
         {Case{0, 5, 5, false}, Case{12, 5, 5, false}, Case{13, 5, 5, true}, Case{-13, 5, 5, true},
          Case{40, 50, 50, false}, Case{0, 0, 300, false}, Case{3'600'000, 5, 5, true}}) {
        const StationClock moved{station.offset_ms - c.shift_ms};
        EXPECT_EQ(offset.contradicts(program_round_trip(moved, 30000, c.there_ms, c.back_ms), 2),
                  c.contradicts)
            << c.shift_ms << " " << c.there_ms << "/" << c.back_ms;
    }
}

TEST(ClockOffset, ABackwardsProgramRoundTripSaysNothing) {
    ClockOffset offset;
    offset.add_measured({5000, 100, 4000});
    EXPECT_FALSE(offset.known());
}

}  // namespace
}  // namespace stations
