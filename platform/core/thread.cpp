#include "platform/core/thread.h"

#include <utility>

#ifdef __linux__
#include <pthread.h>
#elif defined(_WIN32)
#include <windows.h>
#endif

namespace platform {
namespace {

void name_current_thread([[maybe_unused]] const std::string& name) {
#ifdef __linux__
    // Linux keeps 15 characters and the terminating zero.
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
#elif defined(_WIN32)
    // Windows 10 names threads in UTF-16, at any length; older versions lack the call, so it is
    // looked up rather than imported, and there the threads go unnamed.
    using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
    static const auto set_description = reinterpret_cast<SetDescription>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription")));
    if (set_description == nullptr || name.empty()) return;
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
    if (n <= 0) return;
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), wide.data(), n);
    set_description(GetCurrentThread(), wide.c_str());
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
