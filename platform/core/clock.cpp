#include "platform/core/clock.h"

#include <atomic>
#include <chrono>
#include <ctime>

namespace platform {
namespace {

// The active test clock, if any. Its value is read by every thread, so the
// flag and the value are atomics rather than a pointer to a living object.
std::atomic<bool> manual_active{false};
std::atomic<int32_t> manual_value{0};

int32_t wrap_day(int64_t ms) {
    const int64_t r = ms % ms_per_day;
    return static_cast<int32_t>(r < 0 ? r + ms_per_day : r);
}

bool local_tm(std::time_t t, std::tm& out) {
#ifdef _WIN32
    return localtime_s(&out, &t) == 0;
#else
    return localtime_r(&t, &out) != nullptr;
#endif
}

// The local time of day once, then steady time added to it: the race times
// stay true when the wall clock is set during a race.
struct RealClock {
    std::chrono::steady_clock::time_point origin;
    int64_t origin_ms_of_day = 0;

    RealClock() {
        const auto wall = std::chrono::system_clock::now();
        origin = std::chrono::steady_clock::now();
        const std::time_t secs = std::chrono::system_clock::to_time_t(wall);
        const auto sub_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                                wall - std::chrono::system_clock::from_time_t(secs))
                                .count();
        std::tm tm{};
        if (local_tm(secs, tm)) {
            origin_ms_of_day =
                tm.tm_hour * 3'600'000LL + tm.tm_min * 60'000LL + tm.tm_sec * 1'000LL + sub_ms;
        }
    }

    int32_t now() const {
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now() - origin)
                                 .count();
        return wrap_day(origin_ms_of_day + elapsed);
    }
};

const RealClock& real_clock() {
    static const RealClock clock;
    return clock;
}

}  // namespace

int32_t now_ms() {
    if (manual_active.load()) return manual_value.load();
    return real_clock().now();
}

int32_t ms_since(int32_t from, int32_t to) {
    return wrap_day(static_cast<int64_t>(to) - from);
}

int64_t utc_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

LocalDateTime local_datetime() {
    const std::time_t secs = std::time(nullptr);
    std::tm tm{};
    if (!local_tm(secs, tm)) return {};
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

ManualClock::ManualClock(int32_t start_ms) {
    manual_value.store(wrap_day(start_ms));
    manual_active.store(true);
}

ManualClock::~ManualClock() {
    manual_active.store(false);
}

void ManualClock::set(int32_t ms) {
    manual_value.store(wrap_day(ms));
}

void ManualClock::advance(int32_t ms) {
    int32_t old = manual_value.load();
    while (!manual_value.compare_exchange_weak(old, wrap_day(static_cast<int64_t>(old) + ms))) {
    }
}

int32_t ManualClock::now() const {
    return manual_value.load();
}

}  // namespace platform
