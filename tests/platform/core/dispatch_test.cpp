/*
 * Checks how QueueDispatcher passes calls from worker threads to the thread that drains it. A
 * worker blocks in invoke_and_wait() until drain() has run its call or close() has dropped it. The
 * test thread plays the UI side: it waits for a request before it drains or closes, so the
 * hand-off is known to be queued by then.
 */
#include "platform/core/dispatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/core/signal.h"

namespace platform {
namespace {

TEST(QueueDispatcher, HandOffWaitsUntilTheTestDrains) {
    QueueDispatcher ui;
    std::atomic<bool> returned{false};
    std::thread::id ran_on;
    std::thread worker([&] {
        ui.invoke_and_wait([&] { ran_on = std::this_thread::get_id(); });
        returned.store(true);
    });
    ASSERT_TRUE(ui.wait_for_request(10'000));
    EXPECT_EQ(ui.queued(), 1u);
    // The request is queued but not drained, so the worker must still be blocked.
    EXPECT_FALSE(returned.load());
    EXPECT_EQ(ui.drain(), 1u);
    worker.join();
    EXPECT_TRUE(returned.load());
    EXPECT_EQ(ran_on, std::this_thread::get_id());
    EXPECT_EQ(ui.queued(), 0u);
}

TEST(QueueDispatcher, DrainRunsHandOffsInTheirOrder) {
    QueueDispatcher ui;
    std::vector<int> order;
    std::thread first([&] { ui.invoke_and_wait([&] { order.push_back(1); }); });
    ASSERT_TRUE(ui.wait_for_request(10'000));
    // Started only after the first hand-off is queued; otherwise either could come first.
    std::thread second([&] { ui.invoke_and_wait([&] { order.push_back(2); }); });
    while (ui.queued() < 2) std::this_thread::yield();
    EXPECT_EQ(ui.drain(), 2u);
    first.join();
    second.join();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(QueueDispatcher, NothingQueuedTimesOut) {
    QueueDispatcher ui;
    EXPECT_FALSE(ui.wait_for_request(10));
    EXPECT_EQ(ui.drain(), 0u);
}

TEST(QueueDispatcher, CloseReleasesAWaitingHandOffWithoutRunningIt) {
    QueueDispatcher ui;
    std::atomic<bool> ran{false};
    std::thread worker([&] { ui.invoke_and_wait([&] { ran.store(true); }); });
    ASSERT_TRUE(ui.wait_for_request(10'000));
    ui.close();
    worker.join();
    EXPECT_FALSE(ran.load());
    EXPECT_EQ(ui.queued(), 0u);
    EXPECT_EQ(ui.drain(), 0u);
}

TEST(QueueDispatcher, AfterCloseHandOffsReturnAtOnce) {
    QueueDispatcher ui;
    ui.close();
    bool ran = false;
    // Called on the test thread itself: if it were queued, nobody would be left to drain it and
    // the test would hang.
    ui.invoke_and_wait([&] { ran = true; });
    EXPECT_FALSE(ran);
    EXPECT_EQ(ui.queued(), 0u);
}

TEST(QueueDispatcher, CloseDuringARunningHandOffLetsItFinishFirst) {
    QueueDispatcher ui;
    std::atomic<bool> finished{false};
    std::atomic<bool> seen_finished{false};
    std::thread worker([&] {
        ui.invoke_and_wait([&] {
            // Closes from inside the call being drained. The worker must stay blocked through the
            // sleep, or it would read finished as false.
            ui.close();
            sleep_ms(20);
            finished.store(true);
        });
        seen_finished.store(finished.load());
    });
    ASSERT_TRUE(ui.wait_for_request(10'000));
    EXPECT_EQ(ui.drain(), 1u);
    worker.join();
    EXPECT_TRUE(seen_finished.load());
}

}  // namespace
}  // namespace platform
