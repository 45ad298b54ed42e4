#pragma once

#include <QObject>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/core/dispatch.h"

namespace platform {

// Hand-offs through Qt's event loop: served by the main loop and equally by
// the nested loops of modal dialogs and message boxes. Create it on the UI
// thread; close() it once the loop has ended. It closes itself when the
// application's main loop quits or the application object goes away.
//
// A round trip should cost no more than waking the UI thread: a worker that
// finds the UI thread already serving hand-offs watches for its method's end
// for some microseconds before it sleeps, so the UI thread releases it with a
// store rather than a system call, and the worker takes up its next hand-off at
// once. Hand-offs queued together are served in one go.
class QtDispatcher : public QObject, public Dispatcher {
    Q_OBJECT
  public:
    explicit QtDispatcher(QObject* parent = nullptr);
    ~QtDispatcher() override;

    // From a worker: posts the method to the UI thread and waits until it has
    // run or the dispatcher is closed. On the UI thread: runs it at once.
    void invoke_and_wait(const std::function<void()>& method) override;
    // Releases every waiting and later hand-off without running it; a method
    // the UI thread has already begun still runs to its end.
    void close();
    bool closed();
    // Hand-offs posted and not yet taken by the UI thread.
    std::size_t queued();

  protected:
    bool event(QEvent* e) override;

  private:
    struct Job;
    void run_queued();
    // Marks the job finished (caller holds mutex_); true when its worker sleeps
    // and must be notified, after the lock is released.
    static bool finish_locked(Job& job);
    static void wake_worker(Job& job);
    const std::thread::id ui_thread_;
    std::mutex mutex_;
    std::deque<std::shared_ptr<Job>> queue_;
    int serving_ = 0;  // run_queued calls under way; nested ones in modal loops count too
    bool closed_ = false;
};

}  // namespace platform
