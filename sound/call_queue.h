#pragma once

#include <QString>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

namespace sound {

// Calls waiting to be spoken. A call is worth saying only while it is news: one that has waited
// longer than max_wait_ns is dropped, and a full queue drops its oldest call for the new one.
class CallQueue {
  public:
    static constexpr int64_t max_wait_ns = 2'000'000'000;
    static constexpr size_t capacity = 8;

    // Never waits for the speaker: the lock guards a few pointer moves.
    struct Call {
        QString text;
        int32_t longest_ms = 0;  // spoken faster where it would last longer; 0: any length
        int64_t posted_ns = 0;
    };

    void post(Call call);
    // The oldest call still fresh at now_ns, the stale ones before it dropped.
    std::optional<Call> take(int64_t now_ns);
    bool empty() const;
    void clear();
    // Calls dropped so far, stale or crowded out.
    int64_t dropped() const;

  private:
    mutable std::mutex lock_;
    std::deque<Call> calls_;
    int64_t dropped_ = 0;
};

}  // namespace sound
