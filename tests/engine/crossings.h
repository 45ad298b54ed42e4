#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/race_data.h"
#include "engine_fixture.h"

namespace engine::testing {

constexpr int32_t start = ten_oclock;
constexpr int32_t stop_at_s = 100;  // the stop or finish moment of the closing cases

inline int32_t at(int32_t seconds) {
    return start + seconds * 1000;
}

// A racer as nothing but its crossings, in seconds after the start, and its
// close. The record it must be is derived here, independently of the engine.
struct Removed {
    Removed(int32_t at_second, bool was_closing = false)
        : second(at_second), closing(was_closing) {}
    int32_t second;
    bool closing;
};

struct Crossings {
    Crossings() = default;
    Crossings(std::vector<int32_t> at_seconds, bool closed_by_last = false,
              std::optional<Removed> removed_one = std::nullopt)
        : seconds(std::move(at_seconds)), closed(closed_by_last), removed(removed_one) {}
    std::vector<int32_t> seconds;
    bool closed = false;  // the last crossing closed the racer, after the stop
    std::optional<Removed> removed;
};

inline TRacer record_of(const Crossings& c) {
    TRacer r;
    r.closed = c.closed;
    r.laps = static_cast<int32_t>(c.seconds.size());
    int32_t before = start;
    for (int32_t n = 1; n <= r.laps; ++n) {
        r.pass_ms[n] = at(c.seconds[n - 1]);
        r.lap_ms[n] = r.pass_ms[n] - before;
        before = r.pass_ms[n];
        if (n == 1 || r.lap_ms[n] < r.best_lap_ms) {
            r.best_lap_ms = r.lap_ms[n];
            r.best_lap_no = n;
        }
    }
    r.prev_pass_ms = before;
    r.last_pass_ms = r.laps > 0 ? before : 0;
    if (c.closed) r.finish_ms = (c.seconds.back() - stop_at_s) * 1000;
    if (c.removed) {
        r.removed.held = true;
        r.removed.pass_ms = at(c.removed->second);
        r.removed.closing = c.removed->closing;
        r.removed.finish_ms = c.removed->closing ? (c.removed->second - stop_at_s) * 1000 : 0;
    }
    return r;
}

// Every number of a record, so a failure shows which one is off.
inline std::string describe(const TRacer& r) {
    std::string s = "laps " + std::to_string(r.laps) + ", passes";
    for (int32_t n = 1; n <= r.laps; ++n)
        s += " " + std::to_string((r.pass_ms[n] - start) / 1000.0);
    s += ", laps_ms";
    for (int32_t n = 1; n <= r.laps; ++n) s += " " + std::to_string(r.lap_ms[n]);
    s += ", best " + std::to_string(r.best_lap_ms) + " on " + std::to_string(r.best_lap_no) +
         ", prev " + std::to_string(r.prev_pass_ms - start) + ", last " +
         std::to_string(r.last_pass_ms - start) + (r.closed ? ", closed" : ", open") + ", finish " +
         std::to_string(r.finish_ms) +
         (r.removed.held ? ", removed " + std::to_string(r.removed.pass_ms - start) +
                               (r.removed.closing ? " (closing)" : "")
                         : "");
    return s;
}

}  // namespace engine::testing
