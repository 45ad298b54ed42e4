#include "platform/qt/qt_dispatcher.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScopeGuard>
#include <atomic>
#include <chrono>

namespace platform {
namespace {

QEvent::Type hand_off_event_type() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

// Long enough to cover what a display change takes on the UI thread, so that a
// worker handing off change after change never sleeps between them; a method
// that takes longer (a dialog) finds the worker asleep, at no cost but this.
// Only while the UI thread is already at work on hand-offs: one that has to
// wake it gains nothing from the watch, and a key alone came out slower with
// it. On a single processor the watch would only take the UI thread's time.
std::chrono::microseconds watch_for_end() {
    static const auto watch =
        std::chrono::microseconds(std::thread::hardware_concurrency() > 1 ? 50 : 0);
    return watch;
}

}  // namespace

struct QtDispatcher::Job {
    const std::function<void()>* method = nullptr;
    // Ran to its end, or released by close() while it was still queued. Set
    // under the dispatcher's lock; the worker may read it without.
    std::atomic<bool> finished{false};
    bool sleeping = false;  // under the dispatcher's lock
    std::condition_variable woken;
};

QtDispatcher::QtDispatcher(QObject* parent)
    : QObject(parent), ui_thread_(std::this_thread::get_id()) {
    // Once the main loop has ended nothing serves the queue any more, so a
    // worker must not be left waiting for it.
    if (auto* app = QCoreApplication::instance()) {
        connect(app, &QCoreApplication::aboutToQuit, this, &QtDispatcher::close,
                Qt::DirectConnection);
        connect(app, &QObject::destroyed, this, &QtDispatcher::close, Qt::DirectConnection);
    }
}

QtDispatcher::~QtDispatcher() {
    close();
}

void QtDispatcher::invoke_and_wait(const std::function<void()>& method) {
    if (std::this_thread::get_id() == ui_thread_) {
        if (!closed()) method();
        return;
    }
    auto job = std::make_shared<Job>();
    job->method = &method;
    bool ui_busy = false;
    {
        std::lock_guard lock(mutex_);
        if (closed_ || QCoreApplication::instance() == nullptr) return;
        ui_busy = serving_ > 0 || !queue_.empty();
        queue_.push_back(job);
    }
    // Posted after the lock is released; a close() meanwhile leaves the event an empty queue.
    // Every hand-off posts its own: Qt's GLib loop, nested in the handler of an earlier posted
    // event (a queued call that opens a dialog), delivers the events pending from before only
    // once a new one is posted, so a hand-off that relied on an event already posted would wait
    // until that handler ended.
    QCoreApplication::postEvent(this, new QEvent(hand_off_event_type()));
    const auto until = std::chrono::steady_clock::now() +
                       (ui_busy ? watch_for_end() : std::chrono::microseconds(0));
    while (!job->finished.load(std::memory_order_acquire)) {
        if (std::chrono::steady_clock::now() >= until) break;
        // Yields rather than spins: the UI thread, woken by this worker, is
        // often queued on this worker's processor.
        std::this_thread::yield();
    }
    if (job->finished.load(std::memory_order_acquire)) return;
    std::unique_lock lock(mutex_);
    job->sleeping = true;
    job->woken.wait(lock, [&] { return job->finished.load(std::memory_order_relaxed); });
}

bool QtDispatcher::finish_locked(Job& job) {
    job.finished.store(true, std::memory_order_release);
    return job.sleeping;
}

void QtDispatcher::wake_worker(Job& job) {
    job.woken.notify_one();
}

void QtDispatcher::close() {
    std::deque<std::shared_ptr<Job>> released;
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        released.swap(queue_);
        for (auto it = released.begin(); it != released.end();) {
            it = finish_locked(**it) ? it + 1 : released.erase(it);
        }
    }
    for (const auto& job : released) wake_worker(*job);
}

bool QtDispatcher::closed() {
    std::lock_guard lock(mutex_);
    return closed_;
}

std::size_t QtDispatcher::queued() {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

bool QtDispatcher::event(QEvent* e) {
    if (e->type() != hand_off_event_type()) return QObject::event(e);
    {
        std::lock_guard lock(mutex_);
        ++serving_;
    }
    // Counted down even when a method throws.
    const auto served = qScopeGuard([this] {
        std::lock_guard lock(mutex_);
        --serving_;
    });
    run_queued();
    return true;
}

void QtDispatcher::run_queued() {
    // One event may find several jobs, or none when an earlier event took its
    // job; a method that opens a modal dialog lets the next event in meanwhile.
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::lock_guard lock(mutex_);
            if (closed_ || queue_.empty()) return;
            job = queue_.front();
            queue_.pop_front();
        }
        // Released even when the method throws, so the worker never hangs.
        const auto release = qScopeGuard([&] {
            bool sleeping = false;
            {
                std::lock_guard lock(mutex_);
                sleeping = finish_locked(*job);
            }
            if (sleeping) wake_worker(*job);
        });
        (*job->method)();
    }
}

}  // namespace platform
