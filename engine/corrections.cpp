/*
 * Edits the crossings of a race after they were recorded: takes one away, puts it back, moves it
 * to another racer or adds one, and undoes or redoes such edits. The lowest functions change a
 * single racer's record and keep its crossings, numbered from 1, in order of race time, with lap
 * times, best lap and close brought into line. On top of them correct_records judges one
 * correction, carries it out and writes the step into the history, from which replay_step works in
 * either direction. try_corrections is the way into the live race: under racers_lock it works on
 * copies, writes them back only when the whole request applied, and posts the events after the
 * lock is released. Previews and menu options run the same judgement on copies and leave the race
 * as it was.
 */
#include "engine/corrections.h"

#include <algorithm>
#include <utility>

#include "engine/update_thread.h"

namespace engine {
namespace {

// Moments are compared by their distance from the race start, so a race that
// runs across midnight keeps its order.
bool later(int32_t a, int32_t b, int32_t race_start_ms) {
    // With a start at 86,390,000 (ten seconds before midnight), a crossing at 5,000 lies 15,000 ms
    // into the race and one at 86,395,000 only 5,000 ms, so the first is the later one. Equal
    // moments are not later than each other.
    return platform::ms_since(race_start_ms, a) > platform::ms_since(race_start_ms, b);
}

// Scans all laps anew, because a removal may have taken the best lap itself. Laps of 61,000,
// 59,000 and 59,000 ms give lap 2; without laps both fields stay 0.
void recompute_best_lap(TRacer& r) {
    r.best_lap_ms = 0;
    r.best_lap_no = 0;
    for (int32_t n = 1; n <= r.laps; ++n) {
        // Strict, so the earlier of equal laps stays the best.
        if (n == 1 || r.lap_ms[n] < r.best_lap_ms) {
            r.best_lap_ms = r.lap_ms[n];
            r.best_lap_no = n;
        }
    }
}

void recompute_lap(TRacer& r, int32_t n, int32_t race_start_ms) {
    // A number outside the stored laps is ignored, so a caller may ask for the lap after the one
    // it changed without checking that there is one.
    if (n < 1 || n > r.laps) return;
    const int32_t from = n == 1 ? race_start_ms : r.pass_ms[n - 1];
    r.lap_ms[n] = platform::ms_since(from, r.pass_ms[n]);
}

// The closing crossing is the last stored one unless the racer closed beyond
// its 120th lap, where the arrays had no room for it.
bool closing_is_last(const TRacer& r) {
    return r.closed && r.laps > 0 && r.last_pass_ms == r.pass_ms[r.laps];
}

// A racer closed beyond its 120th lap: its closing crossing is not in the arrays.
bool closed_beyond(const TRacer& r) {
    return r.closed && r.laps > 0 && !closing_is_last(r);
}

// Takes the last stored crossing off and returns what is needed to put it back. The racer must
// have at least one lap; callers check that.
RemovedCrossing take_last(TRacer& r, int32_t race_start_ms) {
    const int32_t n = r.laps;
    // Asked before the arrays change: whether the racer closed beyond them is told by comparing
    // last_pass_ms with the last stored crossing, which is about to be cleared.
    const bool beyond = closed_beyond(r);
    RemovedCrossing taken;
    taken.held = true;
    taken.pass_ms = r.pass_ms[n];
    taken.closing = closing_is_last(r);
    taken.finish_ms = taken.closing ? r.finish_ms : 0;
    r.pass_ms[n] = 0;
    r.lap_ms[n] = 0;
    r.laps = n - 1;
    r.prev_pass_ms = last_crossing_ms(r, race_start_ms);
    // Follows the arrays back only if it was the crossing taken. For a racer closed beyond the
    // arrays it holds the closing crossing, which is needed again below.
    if (r.last_pass_ms == taken.pass_ms) r.last_pass_ms = r.laps > 0 ? r.pass_ms[r.laps] : 0;
    if (taken.closing) {
        // Open again: its next crossing closes it once more.
        r.closed = false;
        r.finish_ms = 0;
    }
    // With 120 laps stored and the closing crossing as the 121st, slot 120 is emptied above and
    // filled here from last_pass_ms, so the racer still has 120 laps. It stays closed with its
    // finish_ms, since the crossing taken was not the closing one.
    if (beyond) {
        // The boat did cross the line to close its race: with a false lap gone, that crossing
        // has room again and becomes its last lap, closing it as before.
        r.laps = n;
        r.pass_ms[n] = r.last_pass_ms;
        recompute_lap(r, n, race_start_ms);
        r.prev_pass_ms = r.last_pass_ms;
    }
    recompute_best_lap(r);
    return taken;
}

// Room for a lap is the caller's to check.
void insert_crossing(TRacer& r, int32_t pass_ms, int32_t race_start_ms) {
    // Ends as the number of crossings that stay in front, so the new one gets number i + 1. With
    // crossings 60, 120 and 180 s into the race, one at 150 s stops at i = 2, becomes crossing 3
    // and pushes the old third to 4.
    int32_t i = r.laps;  // crossings not later than this one stay before it
    while (i > 0 && later(r.pass_ms[i], pass_ms, race_start_ms)) --i;
    const bool newest = i == r.laps;
    // Runs from the top down, so no entry is overwritten before it has been copied up.
    for (int32_t n = r.laps; n > i; --n) {
        r.pass_ms[n + 1] = r.pass_ms[n];
        r.lap_ms[n + 1] = r.lap_ms[n];
    }
    ++r.laps;
    r.pass_ms[i + 1] = pass_ms;
    // Two laps change: the one the new crossing ends and the one it cuts short. In the example
    // above the 60 s lap becomes two of 30 s. When the new crossing is the last, the second call
    // does nothing.
    recompute_lap(r, i + 1, race_start_ms);
    recompute_lap(r, i + 2, race_start_ms);
    if (newest) {
        r.prev_pass_ms = pass_ms;
        // A closed racer keeps the moment of its closing crossing.
        if (!r.closed) r.last_pass_ms = pass_ms;
    }
    // The crossing held for putting back must be later than the racer's last one to return as the
    // last. Once a crossing at or after its moment is stored, it is given up.
    if (r.removed.held &&
        !later(r.removed.pass_ms, last_crossing_ms(r, race_start_ms), race_start_ms)) {
        r.removed = {};
    }
    recompute_best_lap(r);
}

// Whether the racer crossed within the same hundredth of race time, the finest
// the sheet shows and takes: two crossings there could not be told apart. Another
// racer's crossing may still wait for the lap worker.
bool crosses_in_hundredth(const TRacer& r, int32_t after_start_ms, int32_t race_start_ms) {
    // Compares whole hundredths by integer division: 61,234 and 61,239 ms both give 6,123 and
    // count as the same, while 61,240 gives 6,124. The moment asked about already counts from the
    // start, the stored ones are times of day and are converted first.
    const auto same = [&](int32_t pass_ms) {
        return platform::ms_since(race_start_ms, pass_ms) / 10 == after_start_ms / 10;
    };
    for (int32_t n = 1; n <= r.laps; ++n) {
        if (same(r.pass_ms[n])) return true;
    }
    // A crossing not yet counted is not in the arrays, only in last_pass_ms.
    return r.uncounted && same(r.last_pass_ms);
}

bool in_range(int32_t k, int32_t racer_count) {
    return k >= 1 && k <= racer_count;
}

// The crossing taken away from its racer by an undo or a redo; taken as the
// removal of the last crossing does, so it can be put back through the menu,
// where it is the racer's last one.
void take_back(TRacer& r, int32_t n, int32_t race_start_ms) {
    // An older crossing is taken out without touching r.removed, so whatever is held there stays.
    if (n == r.laps) {
        r.removed = take_last(r, race_start_ms);
    } else {
        take_crossing(r, n, race_start_ms);
    }
}

// The correction a step makes (forward) or takes back, on the records; what
// refuses it, when something does.
CorrectionResult replay_step(RacerRecords& racers, const CorrectionStep& s, bool forward,
                             int32_t race_start_ms, int32_t& refusing) {
    // The step's racer numbers are used as indexes unchecked; correct_records has compared them
    // with the racer count. Each refusal comes before the first change, so a refused step leaves
    // the records as they were.
    TRacer& a = racers[s.racer];
    const RemovedCrossing& c = s.crossing;
    const auto put = [&](TRacer& r, int32_t k) {
        if (!can_receive(r, c.pass_ms, race_start_ms)) {
            refusing = k;
            return false;
        }
        put_crossing(r, c, race_start_ms);
        return true;
    };
    // Looks the crossing up by its moment, not by a lap number, because other crossings may have
    // been added or removed since and shifted the numbers.
    const auto find = [&](const TRacer& r, int32_t k) {
        const int32_t n = crossing_number(r, c.pass_ms);
        if (n == 0) refusing = k;
        return n;
    };
    switch (s.kind) {
        case CorrectionKind::remove_last:
        case CorrectionKind::remove_at:
        case CorrectionKind::restore_removed:
        case CorrectionKind::add_at: {
            const bool removal =
                s.kind == CorrectionKind::remove_last || s.kind == CorrectionKind::remove_at;
            // Redoing an add or a restore and undoing a removal put the crossing in; redoing a
            // removal and undoing an add or a restore take it out. For example, the undo of
            // remove_at has removal true and forward false, so it puts.
            if (removal != forward) {
                if (!put(a, s.racer)) return CorrectionResult::records_refuse;
                return CorrectionResult::applied;
            }
            const int32_t n = find(a, s.racer);
            if (n == 0) return CorrectionResult::records_refuse;
            // Only the menu's own operations keep what they took for "Вернуть".
            if (s.kind == CorrectionKind::remove_last ||
                s.kind == CorrectionKind::restore_removed) {
                take_back(a, n, race_start_ms);
            } else {
                take_crossing(a, n, race_start_ms);
            }
            return CorrectionResult::applied;
        }
        case CorrectionKind::move_last:
        case CorrectionKind::move_at: {
            // An undo runs the move the other way: a step from racer 3 to racer 7 is taken back
            // from 7 to 3.
            const int32_t from_k = forward ? s.racer : s.to_racer;
            const int32_t to_k = forward ? s.to_racer : s.racer;
            TRacer& from = racers[from_k];
            TRacer& to = racers[to_k];
            const int32_t n = find(from, from_k);
            if (n == 0) return CorrectionResult::records_refuse;
            // Judged before anything is taken, otherwise a refusal here would leave the crossing
            // with neither racer.
            if (!can_receive(to, c.pass_ms, race_start_ms)) {
                refusing = to_k;
                return CorrectionResult::records_refuse;
            }
            take_crossing(from, n, race_start_ms);
            // Puts the step's own copy, not the one just taken, because the step remembers the
            // closing flag and finish time the crossing had with its first racer.
            put_crossing(to, c, race_start_ms);
            return CorrectionResult::applied;
        }
        case CorrectionKind::undo:
        case CorrectionKind::redo:
            break;
    }
    return CorrectionResult::records_refuse;
}

// `other` is the racer that stands in the way when that is not plain from the request, and 0
// otherwise.
CorrectionReport refused(CorrectionResult result, int32_t other = 0) {
    CorrectionReport report;
    report.result = result;
    report.other_racer = other;
    return report;
}

// The racers a correction touches, known before it is judged: those of the
// step an undo or a redo concerns.
std::array<int32_t, 2> touched_racers(const CorrectionHistory& history, const Correction& c) {
    if (c.kind == CorrectionKind::undo) {
        if (!history.can_undo()) return {0, 0};
        const CorrectionStep& s = history.steps[history.done - 1];
        return {s.racer, s.to_racer};
    }
    if (c.kind == CorrectionKind::redo) {
        if (!history.can_redo()) return {0, 0};
        const CorrectionStep& s = history.steps[history.done];
        return {s.racer, s.to_racer};
    }
    const bool move = c.kind == CorrectionKind::move_last || c.kind == CorrectionKind::move_at;
    // The second number is 0 for anything but a move, whatever to_racer happens to hold;
    // touched_by leaves zeros out.
    return {c.racer, move ? c.to_racer : 0};
}

}  // namespace

// Looks at stored crossings only, so for a racer closed beyond the arrays this is earlier than
// last_pass_ms. Without laps it gives the race start, which lets a first crossing be compared like
// any other.
int32_t last_crossing_ms(const TRacer& r, int32_t race_start_ms) {
    return r.laps > 0 ? r.pass_ms[r.laps] : race_start_ms;
}

// Takes out crossing n, which must lie between 1 and r.laps. An older crossing leaves the racer's
// close, last_pass_ms and prev_pass_ms alone, as the last crossing stays the last; its `closing`
// therefore stays false.
RemovedCrossing take_crossing(TRacer& r, int32_t n, int32_t race_start_ms) {
    if (n == r.laps) return take_last(r, race_start_ms);
    RemovedCrossing taken;
    taken.held = true;
    taken.pass_ms = r.pass_ms[n];
    for (int32_t i = n; i < r.laps; ++i) {
        r.pass_ms[i] = r.pass_ms[i + 1];
        r.lap_ms[i] = r.lap_ms[i + 1];
    }
    r.pass_ms[r.laps] = 0;
    r.lap_ms[r.laps] = 0;
    --r.laps;
    // The lap now numbered n spans the gap. With crossings at 60, 90 and 120 s, taking the second
    // makes lap 2 run from 60 to 120 s, so it is 60 s and not the 30 s shifted down. Later laps
    // keep their length.
    recompute_lap(r, n, race_start_ms);
    recompute_best_lap(r);
    return taken;
}

// Puts a crossing in at its place in the race; whether the racer can take it is for the caller to
// check with can_receive.
void put_crossing(TRacer& r, const RemovedCrossing& c, int32_t race_start_ms) {
    // Has to be asked before the insertion, after which the last crossing may be this very one.
    const bool newest = later(c.pass_ms, last_crossing_ms(r, race_start_ms), race_start_ms);
    insert_crossing(r, c.pass_ms, race_start_ms);
    // A closing crossing closes its new racer only if it comes after all the stored ones and the
    // racer is still open. Otherwise it goes in as an ordinary lap.
    if (c.closing && newest && !r.closed) {
        r.closed = true;
        r.finish_ms = c.finish_ms;
    }
}

// Needs an exact match to the millisecond and gives the first one found; 0 means none, as laps
// count from 1.
int32_t crossing_number(const TRacer& r, int32_t pass_ms) {
    for (int32_t n = 1; n <= r.laps; ++n) {
        if (r.pass_ms[n] == pass_ms) return n;
    }
    return 0;
}

// Keeps the crossing in r.removed for a later restore, in place of anything held there before.
bool remove_last_crossing(TRacer& r, int32_t race_start_ms) {
    if (r.laps <= 0) return false;
    r.removed = take_last(r, race_start_ms);
    return true;
}

// The removed crossing came before the closing crossing of a racer whose 120 laps it made
// (the closing crossing took its place): putting it back moves the closing crossing beyond.
bool restores_before_closing(const TRacer& r, int32_t race_start_ms) {
    // The held moment must lie strictly between the last two stored crossings, or it would not
    // fall into slot 120 again once the closing crossing has left it.
    const int32_t n = r.laps;
    return r.removed.held && !r.removed.closing && r.closed && n == max_laps &&
           closing_is_last(r) && later(r.pass_ms[n], r.removed.pass_ms, race_start_ms) &&
           later(r.removed.pass_ms, r.pass_ms[n - 1], race_start_ms);
}

bool can_restore(const TRacer& r, int32_t race_start_ms) {
    if (restores_before_closing(r, race_start_ms)) return true;
    // A racer whose closing crossing was taken is open again, so that crossing passes this test
    // too. A racer that has crossed since at the same moment or later fails it.
    return r.removed.held && !r.closed && r.laps < max_laps &&
           later(r.removed.pass_ms, last_crossing_ms(r, race_start_ms), race_start_ms);
}

bool restore_removed_crossing(TRacer& r, int32_t race_start_ms) {
    if (!can_restore(r, race_start_ms)) return false;
    // Both this answer and the copy below depend on r.removed and must be read before it is
    // cleared.
    const bool before_closing = restores_before_closing(r, race_start_ms);
    const RemovedCrossing back = r.removed;
    r.removed = {};
    if (before_closing) {
        // The closing crossing leaves the arrays again; the racer stays closed by it.
        const int32_t n = r.laps;
        // Frees slot 120 for the returning crossing: laps go from 120 to 119 and back to 120 with
        // the insertion. last_pass_ms is left alone, so it still holds the closing moment, now
        // outside the arrays.
        r.pass_ms[n] = 0;
        r.lap_ms[n] = 0;
        r.laps = n - 1;
        r.prev_pass_ms = r.pass_ms[n - 1];
    }
    insert_crossing(r, back.pass_ms, race_start_ms);
    if (back.closing) {
        r.closed = true;
        r.finish_ms = back.finish_ms;
    }
    return true;
}

// A closed racer can still take a crossing from before its close or at the very same moment, just
// none after it. Lack of room refuses any moment.
bool can_receive(const TRacer& to, int32_t pass_ms, int32_t race_start_ms) {
    if (to.laps >= max_laps) return false;
    return !(to.closed && later(pass_ms, to.last_pass_ms, race_start_ms));
}

bool move_last_crossing(TRacer& from, TRacer& to, int32_t race_start_ms) {
    if (&from == &to || from.laps <= 0) return false;
    // Read and judged before take_last, so a refusal changes neither racer. The giving racer's
    // r.removed is left as it was: a move is not a removal to be restored.
    const int32_t pass_ms = from.pass_ms[from.laps];
    if (!can_receive(to, pass_ms, race_start_ms)) return false;
    const RemovedCrossing moved = take_last(from, race_start_ms);
    put_crossing(to, moved, race_start_ms);
    return true;
}

// Judges one correction against the records and carries it out. Refusals return before the first
// change, so records and history are then untouched; on success both have moved on by one step.
CorrectionReport correct_records(RacerRecords& racers, CorrectionHistory& history,
                                 const Correction& c, const CorrectionFrame& f) {
    using R = CorrectionResult;
    // The clamp keeps a racer count outside the bounds from letting a number past keyed_racers be
    // used as an index.
    const int32_t n = std::clamp(f.racer_count, 0, keyed_racers);
    const int32_t start = f.race_start_ms;
    if (c.kind == CorrectionKind::undo || c.kind == CorrectionKind::redo) {
        const bool undo = c.kind == CorrectionKind::undo;
        if (undo ? !history.can_undo() : !history.can_redo()) {
            return refused(undo ? R::nothing_to_undo : R::nothing_to_redo);
        }
        // `done` is the border between steps in effect and steps taken back. With three steps and
        // done = 2, an undo concerns steps[1] and a redo steps[2].
        const CorrectionStep& s = history.steps[undo ? history.done - 1 : history.done];
        CorrectionReport report;
        // Filled in before the replay, so a refusal also says which step it was about.
        report.step = s;
        // The step may name a racer beyond the present count. A to_racer of 0 is no racer at all
        // and passes.
        if (!in_range(s.racer, n) || (s.to_racer != 0 && !in_range(s.to_racer, n))) {
            report.result = R::records_refuse;
            return report;
        }
        report.result = replay_step(racers, s, !undo, start, report.other_racer);
        // Only the border moves. The step itself stays in the list, where the opposite operation
        // finds it.
        if (report.applied()) {
            if (undo) {
                --history.done;
            } else {
                ++history.done;
            }
        }
        return report;
    }

    if (!in_range(c.racer, n)) return refused(R::not_taken);
    const bool move = c.kind == CorrectionKind::move_last || c.kind == CorrectionKind::move_at;
    if (move && (!in_range(c.to_racer, n) || c.to_racer == c.racer)) return refused(R::not_taken);
    TRacer& r = racers[c.racer];
    // The asker may say which last crossing it had in view. If the racer has crossed since, "the
    // last" would mean another crossing, so the request is refused. For a racer without laps the
    // value to match is the race start.
    if (c.seen_last_pass_ms && *c.seen_last_pass_ms != last_crossing_ms(r, start)) {
        return refused(R::crossed_meanwhile);
    }
    CorrectionStep step;
    step.kind = c.kind;
    step.racer = c.racer;
    step.to_racer = move ? c.to_racer : 0;
    switch (c.kind) {
        case CorrectionKind::remove_last:
            if (!remove_last_crossing(r, start)) return refused(R::no_crossing);
            step.crossing = r.removed;
            break;
        case CorrectionKind::restore_removed:
            if (!can_restore(r, start)) return refused(R::no_crossing);
            // Copied before the restore, which clears r.removed.
            step.crossing = r.removed;
            restore_removed_crossing(r, start);
            break;
        case CorrectionKind::move_last:
            if (r.laps <= 0) return refused(R::no_crossing);
            if (!can_receive(racers[c.to_racer], r.pass_ms[r.laps], start)) {
                // can_receive gives one answer for two causes, so the cause is found again here;
                // when both hold, the lack of room is reported.
                return refused(
                    racers[c.to_racer].laps >= max_laps ? R::too_many_laps : R::after_closing,
                    c.to_racer);
            }
            // Uses take_last directly, so the moved crossing does not land in r.removed and cannot
            // be restored to the racer it left.
            step.crossing = take_last(r, start);
            put_crossing(racers[c.to_racer], step.crossing, start);
            break;
        case CorrectionKind::remove_at:
        case CorrectionKind::move_at: {
            // Number and moment must both match. If laps were renumbered since the request was
            // composed, lap 4 may be another crossing now, and the request is refused instead of
            // hitting the wrong one.
            if (c.lap < 1 || c.lap > r.laps || r.pass_ms[c.lap] != c.moment_ms) {
                return refused(R::no_crossing);
            }
            if (move && !can_receive(racers[c.to_racer], c.moment_ms, start)) {
                return refused(
                    racers[c.to_racer].laps >= max_laps ? R::too_many_laps : R::after_closing,
                    c.to_racer);
            }
            step.crossing = take_crossing(r, c.lap, start);
            if (move) put_crossing(racers[c.to_racer], step.crossing, start);
            break;
        }
        case CorrectionKind::add_at: {
            const int32_t at = platform::ms_since(start, c.moment_ms);
            // The start itself is no crossing, and the moment has to be a time of day, from 0 up
            // to but not including a full day.
            if (at == 0 || !(c.moment_ms >= 0 && c.moment_ms < platform::ms_per_day)) {
                return refused(R::before_start);
            }
            // Judged only when the frame carries the present moment.
            if (f.now_ms && at > platform::ms_since(start, *f.now_ms)) return refused(R::after_now);
            if (r.laps >= max_laps) return refused(R::too_many_laps);
            if (r.closed && later(c.moment_ms, r.last_pass_ms, start)) {
                return refused(R::after_closing);
            }
            // Goes through all racers, the one receiving the crossing included, and reports which
            // one already has that hundredth.
            for (int32_t j = 1; j <= n; ++j) {
                if (crosses_in_hundredth(racers[j], at, start)) return refused(R::same_moment, j);
            }
            step.crossing.held = true;
            step.crossing.pass_ms = c.moment_ms;
            // An added crossing closes the racer when the race is stopped, the racer is open, the
            // crossing is its newest and it lies at or after the stop. With a start at 36,000,000,
            // a stop at 36,600,000 and a crossing at 36,612,000, 612,000 is not less than 600,000,
            // so it closes with a finish_ms of 12,000.
            step.crossing.closing = f.stopped && !r.closed &&
                                    later(c.moment_ms, last_crossing_ms(r, start), start) &&
                                    at >= platform::ms_since(start, f.stop_ms);
            step.crossing.finish_ms =
                step.crossing.closing ? platform::ms_since(f.stop_ms, c.moment_ms) : 0;
            // Joined only to an add of the same racer, the one it was made with.
            step.joined = c.lap != 0 && history.done > 0 &&
                          history.steps[history.done - 1].kind == CorrectionKind::add_at &&
                          history.steps[history.done - 1].racer == c.racer;
            put_crossing(r, step.crossing, start);
            break;
        }
        // Both have returned before the switch.
        case CorrectionKind::undo:
        case CorrectionKind::redo:
            break;
    }
    history.record(step);
    CorrectionReport report;
    report.result = R::applied;
    report.step = step;
    return report;
}

std::vector<Correction> added_crossings(int32_t racer, std::vector<int32_t> moments_ms,
                                        int32_t race_start_ms,
                                        std::optional<int32_t> seen_last_pass_ms) {
    // In race order, because each add is judged on the records the earlier ones left: after a
    // stop, the first crossing at or after it closes an open racer. The arguments of later() are
    // swapped to sort the earliest first.
    std::stable_sort(moments_ms.begin(), moments_ms.end(),
                     [race_start_ms](int32_t a, int32_t b) { return later(b, a, race_start_ms); });
    std::vector<Correction> out;
    out.reserve(moments_ms.size());
    for (const int32_t moment : moments_ms) {
        Correction c;
        c.kind = CorrectionKind::add_at;
        c.racer = racer;
        c.moment_ms = moment;
        c.lap = out.empty() ? 0 : 1;
        // Only the first add carries the check. After it the racer's last crossing may be one this
        // same batch put in, and the check would refuse the rest.
        if (out.empty()) c.seen_last_pass_ms = seen_last_pass_ms;
        out.push_back(c);
    }
    return out;
}

// All or nothing: the corrections run one after the other on copies, and the first refusal is
// returned with records and history unchanged. On success the report is that of the last
// correction.
CorrectionReport correct_records_together(RacerRecords& racers, CorrectionHistory& history,
                                          const std::vector<Correction>& corrections,
                                          const CorrectionFrame& frame) {
    if (corrections.empty()) return refused(CorrectionResult::no_crossing);
    RacerRecords trial = racers;
    CorrectionHistory trial_history = history;
    CorrectionReport report;
    for (const Correction& c : corrections) {
        report = correct_records(trial, trial_history, c, frame);
        if (!report.applied()) return report;
    }
    racers = trial;
    history = std::move(trial_history);
    return report;
}

// Gives up to `count` moments evenly spaced strictly between two points of race time. The bounds
// count from the start, the results are times of day. From 60,000 to 100,000 with a count of 3,
// the points are 70,000, 80,000 and 90,000; with a start at 36,000,000 the first becomes
// 36,070,000.
std::vector<int32_t> spread_over(int32_t from_ms, int32_t to_ms, int32_t count,
                                 int32_t race_start_ms) {
    std::vector<int32_t> out;
    if (count < 1 || to_ms <= from_ms) return out;
    constexpr int64_t hundredth = 10;
    for (int32_t i = 1; i <= count; ++i) {
        // 64 bits, as the span times i can outgrow 32.
        const int64_t span = static_cast<int64_t>(to_ms) - from_ms;
        // On a hundredth, the finest the sheet shows and takes.
        const int64_t at = (from_ms + span * i / (count + 1)) / hundredth * hundredth;
        // Rounding down can land on the lower bound. From 100 to 130 with a count of 5, the points
        // 105, 110, 115, 120 and 125 become 100, 110, 110, 120 and 120; the 100 is dropped here,
        // the repeats below, and two moments remain.
        if (at <= from_ms || at >= to_ms) continue;
        // The remainder carries a moment past midnight into the next day's time.
        const int32_t moment = static_cast<int32_t>((race_start_ms + at) % platform::ms_per_day);
        // Two in one hundredth could not be told apart: fewer fit.
        if (!out.empty() && out.back() == moment) continue;
        out.push_back(moment);
    }
    return out;
}

bool takes_corrections(RaceState state) {
    return state == RaceState::race_started || state == RaceState::race_stopped ||
           state == RaceState::race_finished;
}

// Works out which corrections the menu can offer for racer k. When the race state takes none or k
// is out of range, the options go back as constructed, with nothing filled in.
CorrectionOptions correction_options(RaceData& race, int32_t k) {
    CorrectionOptions options;
    if (!takes_corrections(race.race_state.load())) return options;
    const int32_t n = std::clamp(race.racer_count.load(), 0, keyed_racers);
    if (k < 1 || k > n) return options;
    const int32_t start = race.race_start_ms.load();
    std::array<TRacer, racer_slots + 1> records;
    {
        // Held only for the copying; the counting and judging below run on the copy and hold up
        // nobody who waits for the lock.
        std::lock_guard lock(race.racers_lock);
        std::copy(race.racers.begin() + 1, race.racers.begin() + 1 + n, records.begin() + 1);
        options.can_undo = race.corrections.can_undo();
        options.can_redo = race.corrections.can_redo();
    }
    // As apply_correction will see them: every waiting crossing counted.
    for (int32_t j = 1; j <= n; ++j) {
        if (records[j].uncounted) count_lap(records[j]);
    }
    const TRacer& r = records[k];
    options.open = true;
    options.can_remove = r.laps > 0;
    options.can_restore = can_restore(r, start);
    options.last_pass_ms = last_crossing_ms(r, start);
    options.can_add = r.laps < max_laps;
    for (int32_t j = 1; j <= n; ++j) {
        // can_remove comes first, so for a racer without laps no last crossing is looked up.
        options.can_move_to[j] =
            j != k && options.can_remove && can_receive(records[j], r.pass_ms[r.laps], start);
    }
    return options;
}

namespace {

bool racers_in_range(const Correction& c, int32_t n) {
    // An undo or a redo names no racers of its own; those of its step are checked in
    // correct_records.
    if (c.kind == CorrectionKind::undo || c.kind == CorrectionKind::redo) return true;
    if (c.racer < 1 || c.racer > n) return false;
    const bool move = c.kind == CorrectionKind::move_last || c.kind == CorrectionKind::move_at;
    return !move || (c.to_racer >= 1 && c.to_racer <= n && c.to_racer != c.racer);
}

// An undo or a redo stands for every step it takes together.
std::vector<Correction> expanded(const CorrectionHistory& history,
                                 const std::vector<Correction>& asked) {
    if (asked.size() == 1 &&
        (asked[0].kind == CorrectionKind::undo || asked[0].kind == CorrectionKind::redo)) {
        const std::size_t span =
            asked[0].kind == CorrectionKind::undo ? history.undo_span() : history.redo_span();
        // At least one copy even when the span is 0, so that correct_records still sees the
        // request and answers that there is nothing to undo or redo. After an add with two more
        // joined to it, one undo becomes three.
        return std::vector<Correction>(std::max<std::size_t>(span, 1), asked[0]);
    }
    return asked;
}

// The racers the corrections touch, known before they are judged: an undo or a redo those of
// the step it reaches, the steps of a span one after the other.
std::vector<int32_t> touched_by(const CorrectionHistory& history,
                                const std::vector<Correction>& cs) {
    std::vector<int32_t> out;
    const auto add = [&out](int32_t k) {
        // Leaves out 0 and numbers already listed, so each racer comes up once.
        if (k != 0 && std::find(out.begin(), out.end(), k) == out.end()) out.push_back(k);
    };
    std::size_t done = history.done;
    for (const Correction& c : cs) {
        if (c.kind == CorrectionKind::undo || c.kind == CorrectionKind::redo) {
            const bool undo = c.kind == CorrectionKind::undo;
            if (undo ? done == 0 : done >= history.steps.size()) continue;
            // Walks a cursor of its own as the real replay will: with done = 5, two undos in a row
            // reach steps[4] and then steps[3]. The history itself does not change.
            const CorrectionStep& s = history.steps[undo ? --done : done++];
            add(s.racer);
            add(s.to_racer);
        } else {
            for (const int32_t k : touched_racers(history, c)) add(k);
        }
    }
    return out;
}

RaceEvent correction_event(const Correction& c, const CorrectionReport& report) {
    RaceEvent event;
    event.kind = RaceEventKind::correction;
    event.correction = c.kind;
    const bool older = c.kind == CorrectionKind::remove_last ||
                       c.kind == CorrectionKind::restore_removed ||
                       c.kind == CorrectionKind::move_last;
    // Taken from the step and not from the request, because an undo or a redo does not name its
    // racers.
    event.racer = report.step.racer;
    event.to_racer = report.step.to_racer;
    if (!older) {
        if (c.kind == CorrectionKind::remove_at || c.kind == CorrectionKind::move_at) {
            event.lap = c.lap;
        } else if (c.kind == CorrectionKind::add_at) {
            // A field adds had always 0 in: 1 says "made with the add before it", which a
            // reader that ignores it replays to the same records.
            event.lap = report.step.joined ? 1 : 0;
        }
        // Also set for an undo or a redo, where it is the moment of the step's crossing.
        event.moment_ms = report.step.crossing.pass_ms;
    }
    return event;
}

}  // namespace

CorrectionReport try_correction(RaceData& race, const Correction& c) {
    return try_corrections(race, {c});
}

// Carries the request out on the live race, all of it or none.
CorrectionReport try_corrections(RaceData& race, const std::vector<Correction>& asked) {
    if (asked.empty() || !takes_corrections(race.race_state.load())) {
        return refused(CorrectionResult::not_taken);
    }
    const int32_t n = std::clamp(race.racer_count.load(), 0, keyed_racers);
    for (const Correction& c : asked) {
        if (!racers_in_range(c, n)) return refused(CorrectionResult::not_taken);
    }
    const CorrectionFrame frame = correction_frame(race);
    // The journal's events, posted once the lock is released: the crossings
    // counted here come before the corrections, as they did to the records.
    std::vector<RaceEvent> events;
    events.reserve(asked.size() + 4);
    CorrectionReport report;
    {
        // Held from the counting to the writing back, so nothing else that takes this lock can
        // change the records between the judgement and its result.
        std::lock_guard lock(race.racers_lock);
        const std::vector<Correction> cs = expanded(race.corrections, asked);
        // Counted here, as the confirmation does; pending stays set, so the
        // lap worker still shows the racer.
        for (const int32_t k : touched_by(race.corrections, cs)) {
            // The range is tested because a step in the history may name a racer beyond the
            // present count.
            if (k >= 1 && k <= n && race.racers[k].uncounted) {
                events.push_back(counted_lap_event(race, k));
            }
        }
        // Copied after the counting, so the corrections see those crossings. The counting is done
        // on the race itself and stays, even when the corrections are refused.
        RacerRecords racers = race.racers;
        CorrectionHistory history = race.corrections;
        // Points into `cs`, which must not change until the events are built.
        std::vector<std::pair<const Correction*, CorrectionReport>> made;
        made.reserve(cs.size());
        for (const Correction& c : cs) {
            report = correct_records(racers, history, c, frame);
            if (!report.applied()) break;
            made.emplace_back(&c, report);
        }
        // `cs` is never empty here, so this is the report of the last correction, or of the first
        // refusal. After a refusal the copies are dropped, along with the corrections already made
        // on them.
        if (report.applied()) {
            race.racers = racers;
            race.corrections = std::move(history);
            for (const auto& [c, step_report] : made) {
                race.racers[step_report.step.racer].pending = true;
                if (step_report.step.to_racer != 0) {
                    race.racers[step_report.step.to_racer].pending = true;
                }
                RaceEvent event = correction_event(*c, step_report);
                // Numbered under the lock, so the numbers follow the order in which the
                // corrections were made.
                event.seq = race.event_seq.fetch_add(1);
                events.push_back(event);
            }
        }
    }
    for (const RaceEvent& event : events) post_event(race, event);
    // Also reached after a refusal if a waiting crossing was counted, since its event was posted
    // all the same.
    if (!events.empty()) race.lap_event.set();
    return report;
}

bool apply_correction(RaceData& race, const Correction& c) {
    return try_correction(race, c).applied();
}

CorrectionPreview preview_correction(RaceData& race, const Correction& c) {
    return preview_corrections(race, {c});
}

// Shows what the corrections would do, on copies of the records and the history; the race is only
// read.
CorrectionPreview preview_corrections(RaceData& race, const std::vector<Correction>& asked) {
    CorrectionPreview preview;
    if (asked.empty() || !takes_corrections(race.race_state.load())) {
        preview.report = refused(CorrectionResult::not_taken);
        return preview;
    }
    const int32_t n = std::clamp(race.racer_count.load(), 0, keyed_racers);
    CorrectionHistory history;
    {
        std::lock_guard lock(race.racers_lock);
        preview.before = race.racers;
        history = race.corrections;
    }
    for (int32_t j = 1; j <= n; ++j) {
        // Counted before `after` is copied from `before`, so the two differ by the corrections
        // alone.
        if (preview.before[j].uncounted) count_lap(preview.before[j]);
    }
    preview.after = preview.before;
    const bool in_range = std::all_of(asked.begin(), asked.end(),
                                      [n](const Correction& c) { return racers_in_range(c, n); });
    // After a refusal `after` still equals `before`, because correct_records_together writes only
    // on success.
    preview.report =
        in_range ? correct_records_together(preview.after, history, expanded(history, asked),
                                            correction_frame(race))
                 : refused(CorrectionResult::not_taken);
    return preview;
}

// Gathers what a correction is judged against. stop_ms is filled in any state, but correct_records
// uses it only when `stopped` is set. now_ms is always set here, so an add later than the present
// moment is refused.
CorrectionFrame correction_frame(RaceData& race) {
    CorrectionFrame f;
    const RaceState state = race.race_state.load();
    f.racer_count = race.racer_count.load();
    f.race_start_ms = race.race_start_ms.load();
    f.stopped = state == RaceState::race_stopped || state == RaceState::race_finished;
    f.stop_ms = race.stop_moment_ms.load();
    f.now_ms = platform::now_ms();
    return f;
}

}  // namespace engine
