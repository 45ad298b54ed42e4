/*
 * Checks a signal that one successful wait clears again. Settings are not counted: three before a
 * wait give a single wake-up. A wait with a zero or negative time-out returns at once but still
 * takes a setting that is already there.
 */
#include "platform/core/signal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace platform {
namespace {

TEST(AutoResetSignal, StartsClearAndTimesOut) {
    AutoResetSignal signal;
    EXPECT_FALSE(signal.wait(0));
    EXPECT_FALSE(signal.wait(20));
}

TEST(AutoResetSignal, OneWaitConsumesOneSetting) {
    AutoResetSignal signal;
    signal.set();
    EXPECT_TRUE(signal.wait(0));
    EXPECT_FALSE(signal.wait(0));
}

TEST(AutoResetSignal, SeveralSettingsBeforeAWaitGiveOneWakeUp) {
    AutoResetSignal signal;
    signal.set();
    signal.set();
    signal.set();
    EXPECT_TRUE(signal.wait(0));
    EXPECT_FALSE(signal.wait(0));
}

TEST(AutoResetSignal, NegativeTimeOutDoesNotWait) {
    AutoResetSignal signal;
    EXPECT_FALSE(signal.wait(-1));
    signal.set();
    EXPECT_TRUE(signal.wait(-1));
}

TEST(AutoResetSignal, WakesAWaiterOnAnotherThread) {
    AutoResetSignal signal;
    // Tells the test that the other thread is running, just before that thread waits on the signal
    // under test.
    AutoResetSignal waiting;
    std::atomic<bool> woke{false};
    std::thread waiter([&] {
        waiting.set();
        woke.store(signal.wait(10'000));
    });
    ASSERT_TRUE(waiting.wait(10'000));
    signal.set();
    waiter.join();
    EXPECT_TRUE(woke.load());
    // The waiter's successful wait used up the only setting.
    EXPECT_FALSE(signal.wait(0));
}

TEST(AutoResetSignal, HugeTimeOutStillWakes) {
    AutoResetSignal signal;
    std::thread setter([&] { signal.set(); });
    EXPECT_TRUE(signal.wait(999'999'999));
    setter.join();
}

}  // namespace
}  // namespace platform
