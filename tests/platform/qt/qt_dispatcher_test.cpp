#include "platform/qt/qt_dispatcher.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <atomic>
#include <thread>
#include <vector>

namespace {

using platform::QtDispatcher;

// Serves the UI side until `done` holds; every hand-off posts an event, so
// waiting for more events cannot miss the last one.
template <class Done>
void serve_until(Done done) {
    while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void wait_until_queued(QtDispatcher& d, std::size_t n) {
    while (d.queued() < n) std::this_thread::yield();
}

TEST(QtDispatcher, WorkersWaitUntilTheirMethodHasRunOnTheUiThread) {
    QtDispatcher dispatcher;
    constexpr int workers = 4;
    constexpr int hand_offs = 200;
    const auto ui = std::this_thread::get_id();
    int ran = 0;  // touched by the methods only, on the UI thread
    std::atomic<int> off_ui_thread{0};
    std::atomic<int> returned_early{0};

    std::vector<std::thread> threads;
    for (int w = 0; w < workers; ++w) {
        threads.emplace_back([&] {
            for (int i = 1; i <= hand_offs; ++i) {
                int seen = 0;
                dispatcher.invoke_and_wait([&] {
                    if (std::this_thread::get_id() != ui) ++off_ui_thread;
                    ++ran;
                    seen = i;
                });
                if (seen != i) ++returned_early;
            }
        });
    }
    serve_until([&] { return ran == workers * hand_offs; });
    for (auto& t : threads) t.join();

    EXPECT_EQ(ran, workers * hand_offs);
    EXPECT_EQ(off_ui_thread.load(), 0);
    EXPECT_EQ(returned_early.load(), 0);
    EXPECT_EQ(dispatcher.queued(), 0u);
}

TEST(QtDispatcher, OnTheUiThreadTheMethodRunsAtOnce) {
    QtDispatcher dispatcher;
    bool ran = false;
    dispatcher.invoke_and_wait([&] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_EQ(dispatcher.queued(), 0u);
}

TEST(QtDispatcher, ServedByTheLoopOfAModalDialog) {
    QtDispatcher dispatcher;
    QDialog dialog;
    QWidget* modal_during_method = nullptr;
    std::thread worker;
    QTimer::singleShot(0, &dialog, [&] {
        worker = std::thread([&] {
            dispatcher.invoke_and_wait([&] {
                modal_during_method = QApplication::activeModalWidget();
                dialog.accept();
            });
        });
    });
    const int result = dialog.exec();
    worker.join();
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(modal_during_method, &dialog);
}

TEST(QtDispatcher, CloseReleasesAWaitingWorkerWithoutRunningIt) {
    QtDispatcher dispatcher;
    std::atomic<bool> ran{false};
    std::atomic<bool> released{false};
    std::thread worker([&] {
        dispatcher.invoke_and_wait([&] { ran = true; });
        released = true;
    });
    wait_until_queued(dispatcher, 1);
    EXPECT_FALSE(released.load());
    dispatcher.close();
    worker.join();
    EXPECT_TRUE(released.load());
    EXPECT_EQ(dispatcher.queued(), 0u);

    // The event posted for it still arrives, and finds nothing to run.
    QCoreApplication::sendPostedEvents(&dispatcher);
    EXPECT_FALSE(ran.load());
}

TEST(QtDispatcher, AfterCloseHandOffsReturnAtOnceFromEveryThread) {
    QtDispatcher dispatcher;
    dispatcher.close();
    std::atomic<int> ran{0};
    // Nobody serves the loop here: a hand-off that waited would hang the join.
    std::thread worker([&] { dispatcher.invoke_and_wait([&] { ++ran; }); });
    worker.join();
    dispatcher.invoke_and_wait([&] { ++ran; });
    QCoreApplication::sendPostedEvents(&dispatcher);
    EXPECT_EQ(ran.load(), 0);
    EXPECT_EQ(dispatcher.queued(), 0u);
}

TEST(QtDispatcher, AMethodAlreadyRunningFinishesAfterClose) {
    QtDispatcher dispatcher;
    bool finished_method = false;
    std::atomic<bool> worker_returned{false};
    std::thread worker([&] {
        dispatcher.invoke_and_wait([&] {
            // Closing from inside the method, as the end of the program may do.
            dispatcher.close();
            finished_method = true;
        });
        worker_returned = true;
    });
    serve_until([&] { return finished_method; });
    worker.join();
    EXPECT_TRUE(worker_returned.load());
    EXPECT_TRUE(dispatcher.closed());
}

TEST(QtDispatcher, TheEndOfTheMainLoopClosesIt) {
    QtDispatcher dispatcher;
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    EXPECT_TRUE(dispatcher.closed());

    std::atomic<bool> ran{false};
    std::thread worker([&] { dispatcher.invoke_and_wait([&] { ran = true; }); });
    worker.join();
    QCoreApplication::sendPostedEvents(&dispatcher);
    EXPECT_FALSE(ran.load());
}

}  // namespace
