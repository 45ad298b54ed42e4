/*
 * Checks the life of a TThread: it starts, is named, hands calls to the UI side, is told to end
 * and is joined. Worker blocks in Synchronize() on every pass, so the test steers it through a
 * QueueDispatcher, either draining it pass by pass or closing it so that hand-offs return at once.
 * CountingWorker makes no hand-offs and tests destruction right after the start. Both call
 * Terminate() and then WaitFor() in their destructors.
 */
#include "platform/core/thread.h"

#include <gtest/gtest.h>

#include <atomic>

#include "platform/core/signal.h"

#ifdef __linux__
#include <pthread.h>
#elif defined(_WIN32)
#include <windows.h>
#endif

namespace platform {
namespace {

#ifdef _WIN32
using GetDescription = HRESULT(WINAPI*)(HANDLE, PWSTR*);

// Windows 10 and later only.
GetDescription description_call() {
    // Looked up at run time, so the program also loads on a Windows that lacks the function; the
    // result is null there.
    return reinterpret_cast<GetDescription>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetThreadDescription")));
}

// The running thread's description in UTF-8; empty where Windows has no descriptions.
std::string thread_description() {
    const GetDescription get = description_call();
    PWSTR wide = nullptr;
    if (get == nullptr || FAILED(get(GetCurrentThread(), &wide))) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    // Given -1 as the length, the conversion counts the closing zero: "ab" gives n = 3, and the
    // last character is cut off below. If it fails, n is 0 and the one-character string ends up
    // empty.
    std::string name(n > 0 ? static_cast<std::size_t>(n) : 1u, '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, name.data(), n, nullptr, nullptr);
    // The description was allocated by Windows for the caller, who has to free it.
    LocalFree(wide);
    name.resize(name.size() - 1);
    return name;
}
#endif

// Counts its passes until told to stop; each pass hands one call to the UI side.
class Worker : public TThread {
  public:
    Worker(Dispatcher& ui, std::string name) : TThread(ui, std::move(name)) {}
    // Joined here and not left to the base class: Execute() uses this class's members, which are
    // gone by the time the base destructor runs.
    ~Worker() override {
        Terminate();
        WaitFor();
    }

    std::atomic<int> passes{0};
    std::atomic<int> shown{0};
    // Not atomic, unlike the counters: this and the name are written by the worker and may be read
    // only after WaitFor().
    std::thread::id ran_on;
    std::string thread_name;

  protected:
    void Execute() override {
        ran_on = std::this_thread::get_id();
#ifdef __linux__
        // Linux thread names take at most 16 bytes with the closing zero.
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        thread_name = name;
#elif defined(_WIN32)
        thread_name = thread_description();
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
    // A second request means the first hand-off has returned and the second pass has been counted,
    // so the exact values below cannot race.
    ASSERT_TRUE(ui.wait_for_request(10'000));
    // The worker ran one pass per drained hand-off and waits in the next.
    EXPECT_EQ(worker->passes.load(), 2);
    EXPECT_EQ(worker->shown.load(), 1);
    // Terminate comes before the drain: the released worker then finds the flag set and leaves its
    // loop. The other way round it could queue a third hand-off, and WaitFor() would never return.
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
    // With the dispatcher closed, Synchronize() does not block, so the worker can end without a
    // drain.
    ui.close();
    auto worker = create_running<Worker>(ui, "a rather long worker name");
    worker->Terminate();
    worker->WaitFor();
    // The first 15 characters of the 25 given.
    EXPECT_EQ(worker->thread_name, "a rather long w");
}
#endif

#ifdef _WIN32
class TThreadName : public ::testing::TestWithParam<const char*> {};

// Windows keeps the whole name, in any script.
TEST_P(TThreadName, IsTheThreadsDescriptionInFull) {
    if (description_call() == nullptr) GTEST_SKIP() << "this Windows has no thread descriptions";
    QueueDispatcher ui;
    ui.close();
    auto worker = create_running<Worker>(ui, GetParam());
    worker->Terminate();
    worker->WaitFor();
    EXPECT_EQ(worker->thread_name, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Names, TThreadName,
                         ::testing::Values("a rather long worker name", "Поток журнала"),
                         [](const auto& info) {
                             // Test names may hold only ASCII letters, digits and underscores, so
                             // the Cyrillic parameter can't serve as its own name.
                             return info.index == 0 ? std::string("latin") : "cyrillic";
                         });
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
    // The counters belong to the test and must outlive the worker, which writes to them until it
    // is joined.
    std::atomic<int>& entered_;
    std::atomic<int>& left_;
};

TEST(TThread, DestroyedRightAfterStartItStillRunsAndEndsItsLoop) {
    QueueDispatcher ui;
    std::atomic<int> entered{0};
    std::atomic<int> left{0};
    for (int i = 1; i <= 50; ++i) {
        { auto worker = create_running<CountingWorker>(ui, entered, left); }
        // The worker is already destroyed here. Both counts must have gone up by one each round,
        // even if Terminate() came before the thread reached Execute().
        ASSERT_EQ(entered.load(), i);
        ASSERT_EQ(left.load(), i);
    }
}

}  // namespace
}  // namespace platform
