#include "platform/qt/qt_dispatcher.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScopeGuard>

namespace platform {
namespace {

QEvent::Type hand_off_event_type() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

}  // namespace

struct QtDispatcher::Job {
    const std::function<void()>* method = nullptr;
    // Ran to its end, or released by close() while it was still queued.
    bool finished = false;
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
    {
        std::lock_guard lock(mutex_);
        if (closed_ || QCoreApplication::instance() == nullptr) return;
        queue_.push_back(job);
    }
    // Posted after the lock is released; a close() meanwhile leaves the event an empty queue.
    QCoreApplication::postEvent(this, new QEvent(hand_off_event_type()));
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [&] { return job->finished; });
}

void QtDispatcher::close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    for (const auto& job : queue_) job->finished = true;
    queue_.clear();
    finished_.notify_all();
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
            std::lock_guard lock(mutex_);
            job->finished = true;
            finished_.notify_all();
        });
        (*job->method)();
    }
}

}  // namespace platform
