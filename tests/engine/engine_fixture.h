#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

#include "engine/race_control.h"
#include "engine/race_data.h"
#include "platform/core/clock.h"
#include "platform/core/dispatch.h"

namespace engine::testing {

// Runs hand-offs at once on the calling thread: lets a test drive one pass of
// a worker directly and see its display calls in order.
class InlineDispatcher : public platform::Dispatcher {
  public:
    void invoke_and_wait(const std::function<void()>& method) override { method(); }
};

// Serves hand-offs until `done` holds; false if it never did (a hang guard,
// not a speed limit).
inline bool drain_until(platform::QueueDispatcher& ui, const std::function<bool()>& done,
                        std::chrono::seconds limit = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        ui.wait_for_request(5);
        ui.drain();
    }
    return true;
}

// Serves hand-offs for a while, so that a display that would still follow
// the awaited one has come by the time the test looks again.
inline void drain_for(platform::QueueDispatcher& ui, std::chrono::milliseconds period) {
    const auto end = std::chrono::steady_clock::now() + period;
    while (std::chrono::steady_clock::now() < end) {
        ui.wait_for_request(5);
        ui.drain();
    }
}

// Declared after a worker, closes the UI side before the worker is destroyed,
// also when a failed assertion leaves the test early.
struct CloseOnExit {
    platform::QueueDispatcher& ui;
    ~CloseOnExit() { ui.close(); }
};

constexpr int32_t ten_oclock = 36'000'000;

// A race on a test clock, armed and reset as the scoreboard does it.
class RaceTest : public ::testing::Test {
  protected:
    platform::ManualClock clock{ten_oclock};
    std::unique_ptr<RaceData> race_owner = std::make_unique<RaceData>();
    RaceData& race = *race_owner;

    void arm(int32_t racers, int32_t min_lap_ms = 5'000, int32_t duration_ms = 480'000) {
        RaceSettings settings;
        settings.racer_count = racers;
        settings.min_lap_ms = min_lap_ms;
        settings.race_duration_ms = duration_ms;
        arm_race(race, settings);
        reset_records(race);
    }

    void start_at(int32_t ms) {
        clock.set(ms);
        start_race_data(race);
    }

    TRacer record(int32_t k) {
        std::lock_guard lock(race.racers_lock);
        return race.racers[k];
    }
};

}  // namespace engine::testing
