#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace platform {

// The synchronous hand-off to the UI thread: run `method` there and return
// once it has run. Once closed (the UI side has shut down) it returns without
// running the method, so no worker can hang on an exiting program.
class Dispatcher {
  public:
    virtual ~Dispatcher() = default;
    virtual void invoke_and_wait(const std::function<void()>& method) = 0;
};

// A UI side without Qt: hand-offs wait in a queue until the test drains it.
class QueueDispatcher : public Dispatcher {
  public:
    void invoke_and_wait(const std::function<void()>& method) override;

    // Runs every hand-off queued now, on the calling thread; returns how many ran.
    std::size_t drain();
    // Waits until at least one hand-off is queued; false on time-out.
    bool wait_for_request(int32_t timeout_ms);
    // Releases every waiting and later hand-off without running it.
    void close();
    std::size_t queued();

  private:
    struct Job;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<std::shared_ptr<Job>> queue_;
    bool closed_ = false;
};

}  // namespace platform
