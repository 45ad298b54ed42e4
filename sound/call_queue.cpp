/*
 * Hands calls from posting threads to a speaker in order of arrival, with one mutex over the queue
 * and the drop count.
 */
#include "sound/call_queue.h"

#include <utility>

namespace sound {

void CallQueue::post(Call call) {
    std::lock_guard lock(lock_);
    if (calls_.size() >= capacity) {
        calls_.pop_front();
        ++dropped_;
    }
    calls_.push_back(std::move(call));
}

std::optional<CallQueue::Call> CallQueue::take(int64_t now_ns) {
    std::lock_guard lock(lock_);
    while (!calls_.empty()) {
        Call call = std::move(calls_.front());
        calls_.pop_front();
        // A call aged exactly max_wait_ns is still returned; an older one is counted as dropped
        // and the next is tried. clear() leaves that count alone.
        if (now_ns - call.posted_ns <= max_wait_ns) return call;
        ++dropped_;
    }
    return std::nullopt;
}

bool CallQueue::empty() const {
    std::lock_guard lock(lock_);
    return calls_.empty();
}

void CallQueue::clear() {
    std::lock_guard lock(lock_);
    calls_.clear();
}

int64_t CallQueue::dropped() const {
    std::lock_guard lock(lock_);
    return dropped_;
}

}  // namespace sound
