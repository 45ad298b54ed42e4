/*
 * The signal is a flag under a mutex, so a set() made while nobody waits is kept for the next
 * wait().
 */
#include "platform/core/signal.h"

#include <chrono>
#include <thread>

namespace platform {

void AutoResetSignal::set() {
    {
        std::lock_guard lock(mutex_);
        set_ = true;
    }
    cv_.notify_one();
}

bool AutoResetSignal::wait(int32_t timeout_ms) {
    std::unique_lock lock(mutex_);
    // A negative time counts as zero: the flag is checked without blocking.
    const auto timeout = std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms);
    if (!cv_.wait_for(lock, timeout, [this] { return set_; })) return false;
    set_ = false;
    return true;
}

void sleep_ms(int32_t ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace platform
