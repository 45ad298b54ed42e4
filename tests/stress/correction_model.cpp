/*
 * Models each racer's crossings as a plain sorted list of milliseconds after the race start and
 * applies corrections to it. crossing_list reads such a list out of a TRacer, record_of derives a
 * full record from a list, and record_difference names the first place where two records part.
 * list_correct checks a correction, changes the lists and stores a step in the history; undo and
 * redo replay those steps in either direction. Moments kept in records are times of day, so
 * conversions need the same race start throughout.
 */
#include "correction_model.h"

#include <algorithm>

#include "platform/core/clock.h"

namespace stress {
namespace {

using engine::max_laps;
using engine::TRacer;

// Adds in 64 bits so that the sum cannot overflow, then wraps at midnight: a start at 86390000
// plus 20000 gives 10000. platform::ms_since is used for the way back.
int32_t absolute(int32_t race_start_ms, int32_t after_start_ms) {
    return static_cast<int32_t>((static_cast<int64_t>(race_start_ms) + after_start_ms) %
                                platform::ms_per_day);
}

// Gives 0 for an empty list, so a moment after the start passes the "later than the last" checks
// of a racer without crossings.
int32_t last_after_start(const CrossingList& list) {
    return list.after_start.empty() ? 0 : list.after_start.back();
}

// The list's last crossing leaves it; a closing one opens the racer again.
engine::RemovedCrossing pop_last(CrossingList& list, int32_t race_start_ms) {
    // The list must not be empty. The crossing and its closing state are copied before they are
    // cleared below, and list.removed is left alone: the caller decides whether the crossing is
    // held there for a restore.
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

// Laps are numbered from 1 in the record and from 0 in the list. An uncounted crossing becomes one
// more entry at the end, so 2 laps and an uncounted crossing give three.
CrossingList crossing_list(const TRacer& r, int32_t race_start_ms) {
    CrossingList list;
    for (int32_t n = 1; n <= r.laps; ++n) {
        list.after_start.push_back(platform::ms_since(race_start_ms, r.pass_ms[n]));
    }
    if (r.uncounted) list.after_start.push_back(platform::ms_since(race_start_ms, r.last_pass_ms));
    list.closed = r.closed;
    list.finish_ms = r.finish_ms;
    // A held removal is carried over only when there is no uncounted crossing.
    if (r.removed.held && !r.uncounted) list.removed = r.removed;
    return list;
}

// Rebuilds the derived fields from the list alone; pending and uncounted keep their defaults, as
// every crossing here is a counted lap. The list may hold at most max_laps entries, because the
// lap arrays are indexed by lap number.
TRacer record_of(const CrossingList& list, int32_t race_start_ms) {
    TRacer r;
    r.closed = list.closed;
    r.finish_ms = list.finish_ms;
    r.laps = static_cast<int32_t>(list.after_start.size());
    int32_t before = 0;
    for (int32_t n = 1; n <= r.laps; ++n) {
        const int32_t at = list.after_start[n - 1];
        r.pass_ms[n] = absolute(race_start_ms, at);
        // The first lap is measured from the start: crossings at 7000, 12000 and 18000 give laps
        // of 7000, 5000 and 6000, with lap 2 the best.
        r.lap_ms[n] = at - before;
        before = at;
        // Lap 1 sets the first value to compare with. The strict comparison lets the earlier of
        // two equal laps keep the best.
        if (n == 1 || r.lap_ms[n] < r.best_lap_ms) {
            r.best_lap_ms = r.lap_ms[n];
            r.best_lap_no = n;
        }
    }
    // After the loop this is the last crossing, or the race start itself when there are none,
    // whereas last_pass_ms is then 0.
    r.prev_pass_ms = absolute(race_start_ms, before);
    r.last_pass_ms = r.laps > 0 ? r.pass_ms[r.laps] : 0;
    if (list.removed) r.removed = *list.removed;
    return r;
}

// Gives nullopt when the records are equal. Single fields come before the lap arrays, so a wrong
// lap count is named as such and not as the first array slot it upsets.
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
    // Goes through all slots, those beyond the lap count too, so a value left behind in an unused
    // slot is a difference.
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
    // Catches a difference in any field that TRacer's own comparison covers but the checks above
    // do not name.
    if (!(got == want)) return std::string("the records differ");
    return std::nullopt;
}

// A restore appends at the end, so the held crossing must be later than the last one; an equal
// moment is refused. The racer must also be open and have room for a lap.
bool list_can_restore(const CrossingList& list, int32_t race_start_ms) {
    if (!list.removed || list.closed) return false;
    if (static_cast<int32_t>(list.after_start.size()) >= max_laps) return false;
    return platform::ms_since(race_start_ms, list.removed->pass_ms) > last_after_start(list);
}

// A closed racer can still take a crossing up to the closing one: closed at 60000, it accepts
// 59000 and 60000 but not 60001.
bool list_can_receive(const CrossingList& list, int32_t after_start_ms) {
    if (static_cast<int32_t>(list.after_start.size()) >= max_laps) return false;
    return !(list.closed && after_start_ms > last_after_start(list));
}

bool list_remove(CrossingList& list, int32_t race_start_ms) {
    if (list.after_start.empty()) return false;
    // Replaces whatever was held before, so at most one removed crossing can be restored.
    list.removed = pop_last(list, race_start_ms);
    return true;
}

bool list_restore(CrossingList& list, int32_t race_start_ms) {
    if (!list_can_restore(list, race_start_ms)) return false;
    // Copied first, since reset destroys the value that the lines below still need.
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
    // Both refusals come before the first change, so a move that returns false leaves both lists
    // as they were.
    if (!list_can_receive(to, at)) return false;
    // Has to be worked out before the insertion, after which the new crossing would be compared
    // with itself.
    const bool newest = to.after_start.empty() || at > to.after_start.back();
    const engine::RemovedCrossing moved = pop_last(from, race_start_ms);
    to.after_start.insert(std::upper_bound(to.after_start.begin(), to.after_start.end(), at), at);
    // The close travels with the crossing only if it becomes the newest of an open racer.
    // Otherwise it is lost, as pop_last has already opened the giver again.
    if (moved.closing && newest && !to.closed) {
        to.closed = true;
        to.finish_ms = moved.finish_ms;
    }
    // A held crossing not later than the receiver's new last one could no longer be restored, so
    // it is dropped.
    if (to.removed &&
        platform::ms_since(race_start_ms, to.removed->pass_ms) <= to.after_start.back()) {
        to.removed.reset();
    }
    return true;
}

namespace {

using engine::CorrectionKind;
using engine::CorrectionResult;

bool has(const CrossingList& list, int32_t at) {
    return std::find(list.after_start.begin(), list.after_start.end(), at) !=
           list.after_start.end();
}

// Applies the condition of list_can_restore in advance: with 30000 held, a last crossing at 31000
// clears it and one at 29000 keeps it.
void forget_removed_not_later(CrossingList& list, int32_t race_start_ms) {
    if (list.removed &&
        platform::ms_since(race_start_ms, list.removed->pass_ms) <= last_after_start(list)) {
        list.removed.reset();
    }
}

// The caller must have checked that the list can receive the moment. With 10000 and 30000 in the
// list, 20000 goes between them and its closing flag is ignored, because a close belongs to the
// newest crossing.
void put(CrossingList& list, const ListStep& s, int32_t race_start_ms) {
    const bool newest = list.after_start.empty() || s.after_start > list.after_start.back();
    list.after_start.insert(
        std::upper_bound(list.after_start.begin(), list.after_start.end(), s.after_start),
        s.after_start);
    if (s.closing && newest && !list.closed) {
        list.closed = true;
        list.finish_ms = s.finish_ms;
    }
    forget_removed_not_later(list, race_start_ms);
}

// Takes the crossing at `at`; what it meant for the close goes into `s`.
void take(CrossingList& list, int32_t at, ListStep* s, bool keep_for_menu, int32_t race_start_ms) {
    // The first crossing of that moment, as a racer may share it after a move.
    const auto first = std::find(list.after_start.begin(), list.after_start.end(), at);
    // The moment must be in the list, or first + 1 would step past its end. The last crossing goes
    // through pop_last, which also opens the racer.
    if (first + 1 == list.after_start.end()) {
        const engine::RemovedCrossing taken = pop_last(list, race_start_ms);
        if (s != nullptr) {
            s->closing = taken.closing;
            s->finish_ms = taken.finish_ms;
        }
        // Steps that do not concern the held crossing pass false, so an earlier removal stays
        // available for a restore.
        if (keep_for_menu) list.removed = taken;
        return;
    }
    // Taking an earlier crossing leaves the close as it is. Of 10000, 20000, 20000 the middle one
    // goes, and its twin keeps the closing state.
    list.after_start.erase(first);
}

// Carries out a stored step again when forward, or reverses it. Checks precede changes, so a
// refusal leaves the lists untouched and puts into other the racer whose list stands in the way.
CorrectionResult replay(RacerLists& lists, const ListStep& s, bool forward, int32_t start,
                        int32_t& other) {
    const bool removal =
        s.kind == CorrectionKind::remove_last || s.kind == CorrectionKind::remove_at;
    // These two kinds work with the held crossing, so redoing a remove_last or undoing a
    // restore_removed must hold the crossing again.
    const bool menu =
        s.kind == CorrectionKind::remove_last || s.kind == CorrectionKind::restore_removed;
    if (s.kind == CorrectionKind::move_last || s.kind == CorrectionKind::move_at) {
        const int32_t from = forward ? s.racer : s.to_racer;
        const int32_t to = forward ? s.to_racer : s.racer;
        if (!has(lists[from], s.after_start)) {
            other = from;
            return CorrectionResult::records_refuse;
        }
        if (!list_can_receive(lists[to], s.after_start)) {
            other = to;
            return CorrectionResult::records_refuse;
        }
        take(lists[from], s.after_start, nullptr, false, start);
        // The step still carries the closing flag recorded when it was first made, so an undone
        // move can close the original racer again.
        put(lists[to], s, start);
        return CorrectionResult::applied;
    }
    CrossingList& list = lists[s.racer];
    other = s.racer;
    // True for an undone removal and for a redone add or restore, which put the crossing in; the
    // other combinations take it out.
    if (removal != forward) {
        if (!list_can_receive(list, s.after_start)) return CorrectionResult::records_refuse;
        // Undoing a remove_last puts back the moment that list.removed holds, and put then clears
        // it as not later than the last crossing.
        put(list, s, start);
    } else {
        if (!has(list, s.after_start)) return CorrectionResult::records_refuse;
        take(list, s.after_start, nullptr, menu, start);
    }
    // Set in advance for the refusals above; success names no racer.
    other = 0;
    return CorrectionResult::applied;
}

}  // namespace

// A correction either goes through and becomes a step, or is refused with the lists and the
// history unchanged. For a racer out of range, or a move to the same racer, the outcome is
// returned with its initial values.
ListOutcome list_correct(RacerLists& lists, ListHistory& h, const engine::Correction& c,
                         const ListFrame& f) {
    ListOutcome out;
    const int32_t start = f.race_start_ms;
    if (c.kind == CorrectionKind::undo || c.kind == CorrectionKind::redo) {
        const bool undo = c.kind == CorrectionKind::undo;
        // done splits the history: steps before it can be undone, steps from it on can be redone.
        if (undo ? h.done == 0 : h.done == h.steps.size()) {
            out.result =
                undo ? CorrectionResult::nothing_to_undo : CorrectionResult::nothing_to_redo;
            return out;
        }
        const ListStep& s = h.steps[undo ? h.done - 1 : h.done];
        out.racer = s.racer;
        out.to_racer = s.to_racer;
        out.result = replay(lists, s, !undo, start, out.other);
        // A refused replay does not move the position, so the same step is next in line when tried
        // again.
        if (out.result == CorrectionResult::applied) h.done += undo ? -1 : 1;
        return out;
    }
    const bool move = c.kind == CorrectionKind::move_last || c.kind == CorrectionKind::move_at;
    const auto in = [&f](int32_t k) { return k >= 1 && k <= f.racer_count; };
    if (!in(c.racer) || (move && (!in(c.to_racer) || c.to_racer == c.racer))) return out;
    CrossingList& list = lists[c.racer];
    ListStep step;
    step.kind = c.kind;
    step.racer = c.racer;
    step.to_racer = move ? c.to_racer : 0;
    const auto refuse = [&out](CorrectionResult result, int32_t other = 0) {
        out.result = result;
        out.other = other;
        return out;
    };
    const int32_t size = static_cast<int32_t>(list.after_start.size());
    switch (c.kind) {
        case CorrectionKind::remove_last:
            if (!list_remove(list, start)) return refuse(CorrectionResult::no_crossing);
            // list_remove has just filled list.removed, which is where the step gets the data that
            // undo needs.
            step.after_start = platform::ms_since(start, list.removed->pass_ms);
            step.closing = list.removed->closing;
            step.finish_ms = list.removed->finish_ms;
            break;
        case CorrectionKind::restore_removed: {
            if (!list_can_restore(list, start)) return refuse(CorrectionResult::no_crossing);
            // Copied before list_restore, which empties list.removed.
            const engine::RemovedCrossing back = *list.removed;
            step.after_start = platform::ms_since(start, back.pass_ms);
            step.closing = back.closing;
            step.finish_ms = back.finish_ms;
            list_restore(list, start);
            break;
        }
        case CorrectionKind::move_last:
        case CorrectionKind::remove_at:
        case CorrectionKind::move_at: {
            const bool last = c.kind == CorrectionKind::move_last;
            if (size == 0) return refuse(CorrectionResult::no_crossing);
            // A lap number counts from 1 and must come with the moment expected there. If the laps
            // have shifted since, the moments differ and the correction is refused instead of
            // hitting another crossing.
            const int32_t n = last ? size : c.lap;
            if (!last &&
                (n < 1 || n > size || absolute(start, list.after_start[n - 1]) != c.moment_ms)) {
                return refuse(CorrectionResult::no_crossing);
            }
            step.after_start = list.after_start[n - 1];
            if (move && !list_can_receive(lists[c.to_racer], step.after_start)) {
                // list_can_receive does not tell its reason. Fullness is tested first, as it does
                // there, so a list both full and closed reports too_many_laps.
                return refuse(lists[c.to_racer].after_start.size() >= engine::max_laps
                                  ? CorrectionResult::too_many_laps
                                  : CorrectionResult::after_closing,
                              c.to_racer);
            }
            // Fills the step's closing data, so it has to run before put, which reads them for the
            // receiving racer.
            take(list, step.after_start, &step, false, start);
            if (move) put(lists[c.to_racer], step, start);
            break;
        }
        case CorrectionKind::add_at: {
            const int32_t at = platform::ms_since(start, c.moment_ms);
            if (at == 0) return refuse(CorrectionResult::before_start);
            if (at > f.now_after_start) return refuse(CorrectionResult::after_now);
            if (size >= engine::max_laps) return refuse(CorrectionResult::too_many_laps);
            if (list.closed && at > last_after_start(list)) {
                return refuse(CorrectionResult::after_closing);
            }
            // Two crossings within a hundredth of a second could not be told apart.
            for (int32_t j = 1; j <= f.racer_count; ++j) {
                for (const int32_t x : lists[j].after_start) {
                    // Compares whole hundredths over all racers, this one included: 12340 and
                    // 12349 both give 1234 and clash, while 12349 and 12350 do not.
                    if (x / 10 == at / 10) return refuse(CorrectionResult::same_moment, j);
                }
            }
            step.after_start = at;
            // An added crossing closes the racer when the race is stopped, he is still open, and
            // it is his newest and not before the stop. With the stop at 600000, a crossing at
            // 604200 gives a finish_ms of 4200.
            step.closing = f.stopped && !list.closed && at > last_after_start(list) &&
                           at >= f.stop_after_start;
            step.finish_ms = step.closing ? at - f.stop_after_start : 0;
            put(list, step, start);
            break;
        }
        case CorrectionKind::undo:
        case CorrectionKind::redo:
            break;
    }
    // A new correction discards the undone steps, since they were made for lists that no longer
    // exist in that state.
    h.steps.resize(h.done);
    // At most twice the kept steps, the oldest half forgotten at once.
    constexpr std::size_t kept = engine::CorrectionHistory::kept_steps;
    if (h.steps.size() >= 2 * kept) h.steps.erase(h.steps.begin(), h.steps.begin() + kept);
    h.steps.push_back(step);
    // The new step is the last one applied, so there is nothing to redo until the next undo.
    h.done = h.steps.size();
    out.result = CorrectionResult::applied;
    out.racer = step.racer;
    out.to_racer = step.to_racer;
    return out;
}

}  // namespace stress
