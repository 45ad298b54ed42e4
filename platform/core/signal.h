#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace platform {

// Auto-reset signal: clear when created; several set() calls before one wait
// give one wake-up, and that wait consumes it.
class AutoResetSignal {
  public:
    void set();
    // True when the signal was set, false when the time ran out.
    bool wait(int32_t timeout_ms);

  private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool set_ = false;
};

void sleep_ms(int32_t ms);

}  // namespace platform
