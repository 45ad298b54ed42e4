#pragma once

#include <cstdint>

namespace platform {

constexpr int32_t ms_per_day = 86'400'000;

// Local time of day in ms since midnight, 0..86 399 999. It follows the local
// time of day read at start-up and then advances with a monotonic clock, so a
// clock set back or forward during a race neither freezes nor ends it.
int32_t now_ms();

// How long after `from` the moment `to` lies, taken modulo one day, so a race
// that runs across midnight keeps its lap times: 0..86 399 999.
int32_t ms_since(int32_t from, int32_t to);

struct LocalDateTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;

    bool operator==(const LocalDateTime&) const = default;
};

// The wall clock in UTC, ms since 1970 (the real clock, also while a test clock is set).
int64_t utc_ms();

// The local calendar date and time (the real clock, also while a test clock is set).
LocalDateTime local_datetime();

// While alive, now_ms() reads this clock instead of the real one. Thread-safe:
// any thread may read it while the test sets or advances it.
class ManualClock {
  public:
    explicit ManualClock(int32_t start_ms = 0);
    ~ManualClock();
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    void set(int32_t ms);
    void advance(int32_t ms);  // wraps at midnight
    int32_t now() const;
};

}  // namespace platform
