#include "platform/qt/qt_dispatcher.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

using platform::QtDispatcher;

// Serves the UI side until `done` holds. The ticking timer ends every wait for
// more events, also under Qt's own UNIX dispatcher (QT_NO_GLIB=1), which keeps
// waiting after it has delivered what was posted.
template <class Done>
void serve_until(Done done) {
    QTimer tick;
    tick.start(1);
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

// The modal windows the program opens while workers hand off: each one's own
// loop must serve them. A case runs `open(on_shown)`, which shows its window
// modally, calls on_shown once the window's loop runs and returns the result
// the window was closed with.
struct ModalCase {
    const char* name;
    std::function<int(const std::function<void()>& on_shown)> open;
};

// The window closes itself after this if no hand-off closed it: a failure, not a hang.
constexpr int modal_guard_ms = 10'000;
constexpr int closed_by_hand_off = 42;

int exec_modal(QDialog& window, const std::function<void()>& on_shown) {
    // Not when a hand-off served first has closed it already.
    QTimer::singleShot(0, &window, [&window, on_shown] {
        if (window.isVisible()) on_shown();
    });
    QTimer::singleShot(modal_guard_ms, &window, [&window] { window.done(-1); });
    return window.exec();
}

// The hand-off's method closes the window it finds modal, with the code the test expects.
void close_active_modal(QWidget*& modal_seen) {
    modal_seen = QApplication::activeModalWidget();
    if (auto* window = qobject_cast<QDialog*>(modal_seen)) window->done(closed_by_hand_off);
}

class ModalLoop : public ::testing::TestWithParam<ModalCase> {};

TEST_P(ModalLoop, ServesAHandOffMadeWhileItIsOpen) {
    QtDispatcher dispatcher;
    QWidget* modal_seen = nullptr;
    std::thread worker;
    const int result = GetParam().open([&] {
        worker = std::thread(
            [&] { dispatcher.invoke_and_wait([&] { close_active_modal(modal_seen); }); });
    });
    worker.join();
    EXPECT_EQ(result, closed_by_hand_off);
    EXPECT_NE(modal_seen, nullptr);
}

// Two hand-offs queued before the UI thread takes either: the first one's
// method opens the window, and the second, queued behind it, must be served by
// that window's loop, not only after the window has closed.
TEST_P(ModalLoop, OpenedByAHandOffServesTheOneQueuedBehindIt) {
    QtDispatcher dispatcher;
    int result = 0;
    QWidget* modal_seen = nullptr;
    std::atomic<bool> first_returned{false};
    std::thread first([&] {
        dispatcher.invoke_and_wait([&] { result = GetParam().open([] {}); });
        first_returned = true;
    });
    wait_until_queued(dispatcher, 1);
    std::thread second(
        [&] { dispatcher.invoke_and_wait([&] { close_active_modal(modal_seen); }); });
    wait_until_queued(dispatcher, 2);
    serve_until([&] { return first_returned.load(); });
    first.join();
    second.join();
    EXPECT_EQ(result, closed_by_hand_off);
    EXPECT_NE(modal_seen, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, ModalLoop,
    ::testing::Values(ModalCase{"dialog",
                                [](const std::function<void()>& on_shown) {
                                    QDialog dialog;
                                    return exec_modal(dialog, on_shown);
                                }},
                      ModalCase{"message_box",
                                [](const std::function<void()>& on_shown) {
                                    QMessageBox box(QMessageBox::Question, QStringLiteral("Гонка"),
                                                    QStringLiteral("Закончить?"),
                                                    QMessageBox::Yes | QMessageBox::No);
                                    return exec_modal(box, on_shown);
                                }},
                      ModalCase{"dialog_in_a_dialog",
                                [](const std::function<void()>& on_shown) {
                                    // The inner window's loop runs inside the outer one's.
                                    QDialog outer;
                                    return exec_modal(outer, [&outer, on_shown] {
                                        QDialog inner(&outer);
                                        outer.done(exec_modal(inner, on_shown));
                                    });
                                }}),
    [](const auto& info) { return std::string(info.param.name); });

// A queued call (a button's command, a timer's) that serves the loop itself
// while a hand-off posted just after that call still waits: the nested loop
// must serve that one too, and the one a worker makes meanwhile. Qt's GLib loop
// delivers events pending from before its handler only once a new one is posted.
TEST(QtDispatcher, AQueuedCallServingTheLoopServesTheHandOffPostedAfterIt) {
    QtDispatcher dispatcher;
    std::atomic<bool> first_ran{false};
    std::atomic<bool> second_ran{false};
    bool served_inside = false;
    bool called = false;
    std::thread second;
    QMetaObject::invokeMethod(
        qApp,
        [&] {
            second = std::thread([&] { dispatcher.invoke_and_wait([&] { second_ran = true; }); });
            QElapsedTimer bound;
            bound.start();
            QTimer tick;
            tick.start(1);
            while (!(first_ran && second_ran) && bound.elapsed() < 10'000) {
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            }
            served_inside = first_ran && second_ran;
            called = true;
        },
        Qt::QueuedConnection);
    std::thread first([&] { dispatcher.invoke_and_wait([&] { first_ran = true; }); });
    wait_until_queued(dispatcher, 1);
    serve_until([&] { return called && first_ran && second_ran; });
    first.join();
    second.join();
    EXPECT_TRUE(served_inside);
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
