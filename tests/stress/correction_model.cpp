#include "correction_model.h"

#include <algorithm>

#include "platform/core/clock.h"

namespace stress {
namespace {

using engine::max_laps;
using engine::TRacer;

int32_t absolute(int32_t race_start_ms, int32_t after_start_ms) {
    return static_cast<int32_t>((static_cast<int64_t>(race_start_ms) + after_start_ms) %
                                platform::ms_per_day);
}

int32_t last_after_start(const CrossingList& list) {
    return list.after_start.empty() ? 0 : list.after_start.back();
}

// The list's last crossing leaves it; a closing one opens the racer again.
engine::RemovedCrossing pop_last(CrossingList& list, int32_t race_start_ms) {
    engine::RemovedCrossing taken;
    taken.held = true;
    taken.pass_ms = absolute(race_start_ms, list.after_start.back());
    taken.closing = list.closed;
    taken.finish_ms = list.closed ? list.finish_ms : 0;
    list.after_start.pop_back();
    list.closed = false;
    list.finish_ms = 0;
    return taken;
}

}  // namespace

CrossingList crossing_list(const TRacer& r, int32_t race_start_ms) {
    CrossingList list;
    for (int32_t n = 1; n <= r.laps; ++n) {
        list.after_start.push_back(platform::ms_since(race_start_ms, r.pass_ms[n]));
    }
    if (r.uncounted) list.after_start.push_back(platform::ms_since(race_start_ms, r.last_pass_ms));
    list.closed = r.closed;
    list.finish_ms = r.finish_ms;
    if (r.removed.held && !r.uncounted) list.removed = r.removed;
    return list;
}

TRacer record_of(const CrossingList& list, int32_t race_start_ms) {
    TRacer r;
    r.closed = list.closed;
    r.finish_ms = list.finish_ms;
    r.laps = static_cast<int32_t>(list.after_start.size());
    int32_t before = 0;
    for (int32_t n = 1; n <= r.laps; ++n) {
        const int32_t at = list.after_start[n - 1];
        r.pass_ms[n] = absolute(race_start_ms, at);
        r.lap_ms[n] = at - before;
        before = at;
        if (n == 1 || r.lap_ms[n] < r.best_lap_ms) {
            r.best_lap_ms = r.lap_ms[n];
            r.best_lap_no = n;
        }
    }
    r.prev_pass_ms = absolute(race_start_ms, before);
    r.last_pass_ms = r.laps > 0 ? r.pass_ms[r.laps] : 0;
    if (list.removed) r.removed = *list.removed;
    return r;
}

std::optional<std::string> record_difference(const TRacer& got, const TRacer& want) {
    using std::to_string;
    const auto field = [](const char* name, int64_t g, int64_t w) -> std::optional<std::string> {
        if (g == w) return std::nullopt;
        return std::string(name) + " is " + to_string(g) + ", wanted " + to_string(w);
    };
    for (auto problem :
         {field("laps", got.laps, want.laps),
          field("best_lap_ms", got.best_lap_ms, want.best_lap_ms),
          field("best_lap_no", got.best_lap_no, want.best_lap_no),
          field("prev_pass_ms", got.prev_pass_ms, want.prev_pass_ms),
          field("last_pass_ms", got.last_pass_ms, want.last_pass_ms),
          field("pending", got.pending, want.pending),
          field("uncounted", got.uncounted, want.uncounted),
          field("closed", got.closed, want.closed),
          field("finish_ms", got.finish_ms, want.finish_ms),
          field("removed", got.removed.held, want.removed.held),
          field("removed.pass_ms", got.removed.pass_ms, want.removed.pass_ms),
          field("removed.closing", got.removed.closing, want.removed.closing),
          field("removed.finish_ms", got.removed.finish_ms, want.removed.finish_ms)}) {
        if (problem) return problem;
    }
    for (int32_t n = 0; n <= max_laps; ++n) {
        if (got.pass_ms[n] != want.pass_ms[n]) {
            return "pass_ms[" + to_string(n) + "] is " + to_string(got.pass_ms[n]) + ", wanted " +
                   to_string(want.pass_ms[n]);
        }
        if (got.lap_ms[n] != want.lap_ms[n]) {
            return "lap_ms[" + to_string(n) + "] is " + to_string(got.lap_ms[n]) + ", wanted " +
                   to_string(want.lap_ms[n]);
        }
    }
    if (!(got == want)) return std::string("the records differ");
    return std::nullopt;
}

bool list_can_restore(const CrossingList& list, int32_t race_start_ms) {
    if (!list.removed || list.closed) return false;
    if (static_cast<int32_t>(list.after_start.size()) >= max_laps) return false;
    return platform::ms_since(race_start_ms, list.removed->pass_ms) > last_after_start(list);
}

bool list_can_receive(const CrossingList& list, int32_t after_start_ms) {
    if (static_cast<int32_t>(list.after_start.size()) >= max_laps) return false;
    return !(list.closed && after_start_ms > last_after_start(list));
}

bool list_remove(CrossingList& list, int32_t race_start_ms) {
    if (list.after_start.empty()) return false;
    list.removed = pop_last(list, race_start_ms);
    return true;
}

bool list_restore(CrossingList& list, int32_t race_start_ms) {
    if (!list_can_restore(list, race_start_ms)) return false;
    const engine::RemovedCrossing back = *list.removed;
    list.removed.reset();
    list.after_start.push_back(platform::ms_since(race_start_ms, back.pass_ms));
    list.closed = back.closing;
    list.finish_ms = back.finish_ms;
    return true;
}

bool list_move(CrossingList& from, CrossingList& to, int32_t race_start_ms) {
    if (from.after_start.empty()) return false;
    const int32_t at = from.after_start.back();
    if (!list_can_receive(to, at)) return false;
    const bool newest = to.after_start.empty() || at > to.after_start.back();
    const engine::RemovedCrossing moved = pop_last(from, race_start_ms);
    to.after_start.insert(std::upper_bound(to.after_start.begin(), to.after_start.end(), at), at);
    if (moved.closing && newest && !to.closed) {
        to.closed = true;
        to.finish_ms = moved.finish_ms;
    }
    if (to.removed &&
        platform::ms_since(race_start_ms, to.removed->pass_ms) <= to.after_start.back()) {
        to.removed.reset();
    }
    return true;
}

}  // namespace stress
