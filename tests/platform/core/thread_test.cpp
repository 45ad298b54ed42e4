#include "platform/core/thread.h"

#include <gtest/gtest.h>

#include <atomic>

#include "platform/core/signal.h"

#ifdef __linux__
#include <pthread.h>
#endif

namespace platform {
namespace {

// Counts its passes until told to stop; each pass hands one call to the UI side.
class Worker : public TThread {
  public:
    Worker(Dispatcher& ui, std::string name) : TThread(ui, std::move(name)) {}
    ~Worker() override {
        Terminate();
        WaitFor();
    }

    std::atomic<int> passes{0};
    std::atomic<int> shown{0};
    std::thread::id ran_on;
    std::string thread_name;

  protected:
    void Execute() override {
        ran_on = std::this_thread::get_id();
#ifdef __linux__
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        thread_name = name;
#endif
        while (!Terminated()) {
            ++passes;
            Synchronize([this] { ++shown; });
        }
    }
};

TEST(TThread, ExecuteRunsOnItsOwnThreadAndHandsOffToTheUiSide) {
    QueueDispatcher ui;
    auto worker = create_running<Worker>(ui, "test worker");
    ASSERT_TRUE(ui.wait_for_request(10'000));
    EXPECT_EQ(worker->shown.load(), 0);
    EXPECT_EQ(ui.drain(), 1u);
    ASSERT_TRUE(ui.wait_for_request(10'000));
    // The worker ran one pass per drained hand-off and waits in the next.
    EXPECT_EQ(worker->passes.load(), 2);
    EXPECT_EQ(worker->shown.load(), 1);
    worker->Terminate();
    ui.drain();
    worker->WaitFor();
    EXPECT_EQ(worker->shown.load(), 2);
    EXPECT_NE(worker->ran_on, std::this_thread::get_id());
}

TEST(TThread, ClosedDispatcherLetsATerminatedWorkerBeJoined) {
    QueueDispatcher ui;
    auto worker = create_running<Worker>(ui, "test worker");
    ASSERT_TRUE(ui.wait_for_request(10'000));
    worker->Terminate();
    ui.close();
    worker->WaitFor();
    EXPECT_EQ(worker->shown.load(), 0);
    worker->WaitFor();  // a second join is harmless
}

#ifdef __linux__
TEST(TThread, ThreadIsNamedWithinTheSystemLimit) {
    QueueDispatcher ui;
    ui.close();
    auto worker = create_running<Worker>(ui, "a rather long worker name");
    worker->Terminate();
    worker->WaitFor();
    EXPECT_EQ(worker->thread_name, "a rather long w");
}
#endif

// Records entering and leaving its loop outside itself, so both can be
// checked after it is gone.
class CountingWorker : public TThread {
  public:
    CountingWorker(Dispatcher& ui, std::atomic<int>& entered, std::atomic<int>& left)
        : TThread(ui, "counting worker"), entered_(entered), left_(left) {}
    ~CountingWorker() override {
        Terminate();
        WaitFor();
    }

  protected:
    void Execute() override {
        ++entered_;
        while (!Terminated()) std::this_thread::yield();
        ++left_;
    }

  private:
    std::atomic<int>& entered_;
    std::atomic<int>& left_;
};

TEST(TThread, DestroyedRightAfterStartItStillRunsAndEndsItsLoop) {
    QueueDispatcher ui;
    std::atomic<int> entered{0};
    std::atomic<int> left{0};
    for (int i = 1; i <= 50; ++i) {
        { auto worker = create_running<CountingWorker>(ui, entered, left); }
        ASSERT_EQ(entered.load(), i);
        ASSERT_EQ(left.load(), i);
    }
}

}  // namespace
}  // namespace platform
