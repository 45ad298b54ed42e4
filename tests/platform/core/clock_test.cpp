/*
 * Checks the clock that gives the time of day in milliseconds since midnight, and the calendar
 * reading beside it. Distances between two times are tested from a table, because they must carry
 * over midnight. ManualClock takes over now_ms() for as long as it is in scope, so those tests
 * read exact values, while local_datetime() must stay on real time. The zone tests change TZ for
 * the whole process through ZoneSetting, take a local reading and compare it with utc_ms().
 */
#include "platform/core/clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/signal.h"

namespace platform {
namespace {

// Both times are milliseconds since midnight; expected is the way forward from the first to the
// second.
struct SinceCase {
    const char* name;
    int32_t from;
    int32_t to;
    int32_t expected;
};

class MsSince : public ::testing::TestWithParam<SinceCase> {};

TEST_P(MsSince, IsTheForwardDistanceWithinOneDay) {
    const SinceCase& c = GetParam();
    EXPECT_EQ(ms_since(c.from, c.to), c.expected);
}

// Where the plain difference is negative, one day is added: from 86'399'000 to 1'000 gives
// -86'398'000, and with 86'400'000 added 2'000. A time 500 ms back therefore counts as a day less
// 500 ms, not as -500.
INSTANTIATE_TEST_SUITE_P(
    Cases, MsSince,
    ::testing::Values(SinceCase{"same_moment", 36'000'000, 36'000'000, 0},
                      SinceCase{"same_day", 36'000'000, 36'012'345, 12'345},
                      SinceCase{"across_midnight", 86'399'000, 1'000, 2'000},
                      SinceCase{"last_ms_of_day", 0, 86'399'999, 86'399'999},
                      SinceCase{"one_ms_over_midnight", 86'399'999, 0, 1},
                      SinceCase{"backwards_is_almost_a_day", 1'500, 1'000, ms_per_day - 500},
                      SinceCase{"extremes_stay_in_range", 0, -1, ms_per_day - 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ManualClock, ReplacesTheRealClockWhileAlive) {
    {
        ManualClock clock(1'000);
        EXPECT_EQ(now_ms(), 1'000);
        clock.set(45'000'000);
        EXPECT_EQ(now_ms(), 45'000'000);
        clock.advance(250);
        EXPECT_EQ(now_ms(), 45'000'250);
        EXPECT_EQ(clock.now(), 45'000'250);
    }
    // Back on the real clock, which moves on its own.
    const int32_t a = now_ms();
    sleep_ms(20);
    const int32_t b = now_ms();
    EXPECT_GE(a, 0);
    EXPECT_LT(a, ms_per_day);
    // Taken with ms_since rather than b - a, so the check also holds when midnight falls within
    // the sleep.
    EXPECT_GE(ms_since(a, b), 20);
}

TEST(ManualClock, AdvanceWrapsAtMidnight) {
    // The clock starts at 86'399'900; 150 more make 86'400'050, which wraps to 50. A value given
    // to set() is wrapped in the same way.
    ManualClock clock(ms_per_day - 100);
    clock.advance(150);
    EXPECT_EQ(now_ms(), 50);
    clock.set(ms_per_day + 7);
    EXPECT_EQ(now_ms(), 7);
}

TEST(ManualClock, ManyReadersSeeEveryAdvanceInOrder) {
    ManualClock clock(0);
    std::atomic<bool> stop{false};
    std::atomic<bool> went_back{false};
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i) {
        readers.emplace_back([&] {
            int32_t last = 0;
            while (!stop.load()) {
                const int32_t t = now_ms();
                // A plain comparison is enough here: the clock goes from 0 to 20'000 and never
                // reaches midnight, where a smaller value would be right.
                if (t < last) went_back.store(true);
                last = t;
            }
        });
    }
    for (int i = 0; i < 20'000; ++i) clock.advance(1);
    stop.store(true);
    // Joined before went_back is checked, so that a step back seen in a reader's last pass still
    // counts.
    for (auto& r : readers) r.join();
    EXPECT_FALSE(went_back.load());
    EXPECT_EQ(now_ms(), 20'000);
}

TEST(RealClock, FollowsTheLocalTimeOfDay) {
    const LocalDateTime at = local_datetime();
    const int32_t t = now_ms();
    const int32_t wall = at.hour * 3'600'000 + at.minute * 60'000 + at.second * 1'000;
    // The wall clock was read to the second only; allow for a second boundary in between.
    const int32_t apart = std::min(ms_since(wall, t), ms_since(t, wall));
    // One of the two directions is nearly a whole day whenever the readings differ: 500 ms apart
    // gives 500 one way and 86'399'500 the other. The smaller one is the real gap.
    EXPECT_LT(apart, 2'000);
    EXPECT_GE(at.year, 2024);
    EXPECT_GE(at.month, 1);
    EXPECT_LE(at.month, 12);
    EXPECT_GE(at.day, 1);
    EXPECT_LE(at.day, 31);
}

TEST(RealClock, LocalDateTimeIgnoresTheTestClock) {
    const LocalDateTime before = local_datetime();
    // Half a day away from the real time of day.
    ManualClock clock((before.hour + 12) % 24 * 3'600'000);
    // If the hour before was 15, the manual clock stands at (15 + 12) % 24 = 3 o'clock. A reading
    // that followed it would give 3, which is neither 15 nor the 16 allowed for an hour that turns
    // in between.
    const LocalDateTime during = local_datetime();
    const bool same_hour = during.hour == before.hour;
    const bool next_hour = during.hour == (before.hour + 1) % 24;
    EXPECT_TRUE(same_hour || next_hour) << before.hour << " then " << during.hour;
}

// Sets the C runtime's time zone for one test and puts the old one back.
class ZoneSetting {
  public:
    explicit ZoneSetting(const char* tz) {
        const char* old = std::getenv("TZ");
        had_ = old != nullptr;
        // Copied, because the text getenv points to may change or vanish once the variable is set
        // again.
        if (had_) old_ = old;
        set(tz);
    }
    // had_ keeps a variable that was not set apart from one that was set but empty; null removes
    // it again.
    ~ZoneSetting() { set(had_ ? old_.c_str() : nullptr); }
    ZoneSetting(const ZoneSetting&) = delete;
    ZoneSetting& operator=(const ZoneSetting&) = delete;

  private:
    static void set(const char* tz) {
#ifdef _WIN32
        // On Windows an empty value removes the variable, so null and "" come to the same here.
        _putenv_s("TZ", tz != nullptr ? tz : "");
        _tzset();
#else
        if (tz != nullptr) {
            setenv("TZ", tz, 1);
        } else {
            unsetenv("TZ");
        }
        // The C runtime takes up the changed variable for its local time conversions here.
        tzset();
#endif
    }
    bool had_ = false;
    std::string old_;
};

struct ZoneCase {
    const char* name;
    const char* tz;  // a zone without summer time, spelt so that every C runtime reads it
    int east_minutes;
};

class LocalZone : public ::testing::TestWithParam<ZoneCase> {};

TEST_P(LocalZone, LocalDateTimeIsUtcMovedByTheZone) {
    // Must live until local_datetime() has been called, as its destructor restores the old zone.
    const ZoneSetting zone(GetParam().tz);
    // Two UTC readings bracket the local one, so no exact match is needed.
    const int64_t before = utc_ms() / 1'000;
    const LocalDateTime at = local_datetime();
    const int64_t after = utc_ms() / 1'000;
    using namespace std::chrono;
    const sys_days day{year{at.year} / month{static_cast<unsigned>(at.month)} /
                       static_cast<unsigned>(at.day)};
    const int64_t as_utc = duration_cast<seconds>(day.time_since_epoch()).count() +
                           at.hour * 3'600 + at.minute * 60 + at.second;
    // The local fields were counted as if they were UTC, so the zone's lead is taken off: 15:00 in
    // a zone 180 minutes east loses 10'800 seconds and becomes 12:00 UTC.
    const int64_t utc = as_utc - GetParam().east_minutes * 60;
    // The calendar clock may lag the precise one by a tick, across a second's boundary.
    EXPECT_GE(utc, before - 1);
    EXPECT_LE(utc, after);
}

// TZ strings count hours west of Greenwich as positive, hence the opposite signs: "IST-5:30" is
// 330 minutes east, "NST3:30" is -210.
INSTANTIATE_TEST_SUITE_P(Zones, LocalZone,
                         ::testing::Values(ZoneCase{"utc", "UTC0", 0},
                                           ZoneCase{"moscow", "MSK-3", 180},
                                           ZoneCase{"yekaterinburg", "YEK-5", 300},
                                           ZoneCase{"india", "IST-5:30", 330},
                                           ZoneCase{"newfoundland", "NST3:30", -210}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace platform
