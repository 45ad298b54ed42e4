#pragma once

#include <QString>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "sound/call_queue.h"

namespace sound {

class Mixer;

// Speaks the posted calls one after the other on a thread of its own: takes the next call once
// the mixer has finished the last, synthesises it and hands its samples over. The voice opens on
// that thread; where it cannot, on_failure is told why (on that thread) and calls are dropped.
class SpeechWorker {
  public:
    SpeechWorker(Mixer& mixer, std::function<void(const QString& why)> on_failure);
    ~SpeechWorker();

    // thread; never waits for synthesis. longest_ms: see CallQueue::Call.
    void post(const QString& text, int32_t longest_ms = 0);
    // Forgets the calls not yet spoken.
    void clear();
    // Called by the mixer when a call has been played.
    void wake();
    int64_t dropped() const { return queue_.dropped(); }

  private:
    void run();

    Mixer& mixer_;
    std::function<void(const QString&)> on_failure_;
    CallQueue queue_;
    std::mutex lock_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace sound
