#include "platform/core/dispatch.h"

#include <chrono>

namespace platform {

struct QueueDispatcher::Job {
    const std::function<void()>* method = nullptr;
    // Ran to its end, or released by close() while it was still queued.
    bool finished = false;
};

void QueueDispatcher::invoke_and_wait(const std::function<void()>& method) {
    std::unique_lock lock(mutex_);
    if (closed_) return;
    auto job = std::make_shared<Job>();
    job->method = &method;
    queue_.push_back(job);
    cv_.notify_all();
    // A job already taken by drain() runs to its end even when close() comes
    // meanwhile: the method reads the worker's fields, so the worker waits.
    cv_.wait(lock, [&] { return job->finished; });
}

std::size_t QueueDispatcher::drain() {
    std::deque<std::shared_ptr<Job>> taken;
    {
        std::lock_guard lock(mutex_);
        taken.swap(queue_);
    }
    for (const auto& job : taken) {
        (*job->method)();
        std::lock_guard lock(mutex_);
        job->finished = true;
        cv_.notify_all();
    }
    return taken.size();
}

bool QueueDispatcher::wait_for_request(int32_t timeout_ms) {
    std::unique_lock lock(mutex_);
    const auto timeout = std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms);
    return cv_.wait_for(lock, timeout, [this] { return !queue_.empty(); });
}

void QueueDispatcher::close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    for (const auto& job : queue_) job->finished = true;
    queue_.clear();
    cv_.notify_all();
}

std::size_t QueueDispatcher::queued() {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

}  // namespace platform
