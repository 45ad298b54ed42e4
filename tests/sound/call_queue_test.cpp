// The calls waiting to be spoken: only fresh ones, never without bound.
#include "sound/call_queue.h"

#include <gtest/gtest.h>

namespace {

// Times in the queue are in nanoseconds, so this is one millisecond.
constexpr int64_t ms = 1'000'000;

// Gives a marker text when nothing can be taken, so that a failure prints readable words.
QString take_text(sound::CallQueue& queue, int64_t now) {
    const auto call = queue.take(now);
    return call ? call->text : QStringLiteral("<none>");
}

// Post times are well within the limit here, so nothing is dropped and only the order and the
// fields are tested.
TEST(CallQueue, TakesInOrder) {
    sound::CallQueue queue;
    queue.post({QStringLiteral("a"), 0, 0});
    queue.post({QStringLiteral("b"), 1250, 10 * ms});
    const auto a = queue.take(20 * ms);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->text, QStringLiteral("a"));
    const auto b = queue.take(20 * ms);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->text, QStringLiteral("b"));
    EXPECT_EQ(b->longest_ms, 1250);
    EXPECT_TRUE(queue.empty());
    EXPECT_FALSE(queue.take(20 * ms));
    EXPECT_EQ(queue.dropped(), 0);
}

TEST(CallQueue, DropsACallThatWaitedTooLong) {
    sound::CallQueue queue;
    queue.post({QStringLiteral("old"), 0, 0});
    queue.post({QStringLiteral("edge"), 0, 1 * ms});
    queue.post({QStringLiteral("new"), 0, 1500 * ms});
    // "old" has waited 2001 ms and is dropped on the way; "edge" has waited exactly 2000 ms and is
    // still taken.
    EXPECT_EQ(take_text(queue, 2001 * ms), QStringLiteral("edge")) << "2 s exactly is in time";
    EXPECT_EQ(queue.dropped(), 1);
    // "new" was posted at 1500 ms, so it too has waited 2001 ms. An empty answer can therefore
    // mean that calls were dropped.
    EXPECT_EQ(take_text(queue, 3501 * ms), QStringLiteral("<none>"));
    EXPECT_EQ(queue.dropped(), 2);
}

TEST(CallQueue, AFullQueueDropsItsOldest) {
    sound::CallQueue queue;
    // Three calls too many: texts 0, 1 and 2 are pushed out and the first one taken is 3.
    for (size_t i = 0; i < sound::CallQueue::capacity + 3; ++i) {
        queue.post({QString::number(i), 0, 0});
    }
    EXPECT_EQ(queue.dropped(), 3);
    for (size_t i = 3; i < sound::CallQueue::capacity + 3; ++i) {
        EXPECT_EQ(take_text(queue, 0), QString::number(i));
    }
    EXPECT_TRUE(queue.empty());
}

TEST(CallQueue, ClearForgetsAll) {
    sound::CallQueue queue;
    queue.post({QStringLiteral("a"), 0, 0});
    queue.clear();
    EXPECT_TRUE(queue.empty());
    // Asked at the time of posting, so the call is missing because it was cleared, not because it
    // grew old.
    EXPECT_FALSE(queue.take(0));
}

}  // namespace
