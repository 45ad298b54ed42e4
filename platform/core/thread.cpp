#include "platform/core/thread.h"

#include <utility>

#ifdef __linux__
#include <pthread.h>
#endif

namespace platform {
namespace {

void name_current_thread([[maybe_unused]] const std::string& name) {
#ifdef __linux__
    // Linux keeps 15 characters and the terminating zero.
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
#endif
}

}  // namespace

TThread::TThread(Dispatcher& ui, std::string name) : ui_(ui), name_(std::move(name)) {}

TThread::~TThread() {
    Terminate();
    if (thread_.joinable()) thread_.join();
}

void TThread::Start() {
    thread_ = std::thread([this] {
        name_current_thread(name_);
        Execute();
    });
}

void TThread::WaitFor() {
    if (thread_.joinable()) thread_.join();
}

}  // namespace platform
