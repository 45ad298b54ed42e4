#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/core/dispatch.h"

namespace platform {

// Worker thread base: a derived class overrides Execute and is started with
// create_running, because the thread may only begin once the object is whole.
// For the same reason a derived class stops its thread in its own destructor
// (Terminate, wake it, WaitFor): once this destructor runs, the derived part
// that Execute uses is already gone.
class TThread {
  public:
    TThread(Dispatcher& ui, std::string name);
    virtual ~TThread();  // requests termination and joins, if the derived class did not
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;

    void Start();
    void Terminate() { terminated_.store(true); }
    bool Terminated() const { return terminated_.load(); }
    // Joins the thread. The caller must make sure the worker can reach the top
    // of its loop: close the dispatcher and set the signal it waits on.
    void WaitFor();

  protected:
    virtual void Execute() = 0;
    // Runs `method` on the UI thread while this thread waits.
    void Synchronize(const std::function<void()>& method) { ui_.invoke_and_wait(method); }

  private:
    Dispatcher& ui_;
    std::string name_;
    std::atomic<bool> terminated_{false};
    std::thread thread_;
};

template <class T, class... Args>
std::unique_ptr<T> create_running(Args&&... args) {
    auto worker = std::make_unique<T>(std::forward<Args>(args)...);
    worker->Start();
    return worker;
}

}  // namespace platform
