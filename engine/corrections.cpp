#include "engine/corrections.h"

#include <algorithm>

#include "engine/update_thread.h"

namespace engine {
namespace {

// Moments are compared by their distance from the race start, so a race that
// runs across midnight keeps its order.
bool later(int32_t a, int32_t b, int32_t race_start_ms) {
    return platform::ms_since(race_start_ms, a) > platform::ms_since(race_start_ms, b);
}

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

RemovedCrossing take_last(TRacer& r, int32_t race_start_ms) {
    const int32_t n = r.laps;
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
    if (r.last_pass_ms == taken.pass_ms) r.last_pass_ms = r.laps > 0 ? r.pass_ms[r.laps] : 0;
    if (taken.closing) {
        // Open again: its next crossing closes it once more.
        r.closed = false;
        r.finish_ms = 0;
    }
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
    int32_t i = r.laps;  // crossings not later than this one stay before it
    while (i > 0 && later(r.pass_ms[i], pass_ms, race_start_ms)) --i;
    const bool newest = i == r.laps;
    for (int32_t n = r.laps; n > i; --n) {
        r.pass_ms[n + 1] = r.pass_ms[n];
        r.lap_ms[n + 1] = r.lap_ms[n];
    }
    ++r.laps;
    r.pass_ms[i + 1] = pass_ms;
    recompute_lap(r, i + 1, race_start_ms);
    recompute_lap(r, i + 2, race_start_ms);
    if (newest) {
        r.prev_pass_ms = pass_ms;
        // A closed racer keeps the moment of its closing crossing.
        if (!r.closed) r.last_pass_ms = pass_ms;
    }
    if (r.removed.held &&
        !later(r.removed.pass_ms, last_crossing_ms(r, race_start_ms), race_start_ms)) {
        r.removed = {};
    }
    recompute_best_lap(r);
}

}  // namespace

int32_t last_crossing_ms(const TRacer& r, int32_t race_start_ms) {
    return r.laps > 0 ? r.pass_ms[r.laps] : race_start_ms;
}

bool remove_last_crossing(TRacer& r, int32_t race_start_ms) {
    if (r.laps <= 0) return false;
    r.removed = take_last(r, race_start_ms);
    return true;
}

// The removed crossing came before the closing crossing of a racer whose 120 laps it made
// (the closing crossing took its place): putting it back moves the closing crossing beyond.
bool restores_before_closing(const TRacer& r, int32_t race_start_ms) {
    const int32_t n = r.laps;
    return r.removed.held && !r.removed.closing && r.closed && n == max_laps &&
           closing_is_last(r) && later(r.pass_ms[n], r.removed.pass_ms, race_start_ms) &&
           later(r.removed.pass_ms, r.pass_ms[n - 1], race_start_ms);
}

bool can_restore(const TRacer& r, int32_t race_start_ms) {
    if (restores_before_closing(r, race_start_ms)) return true;
    return r.removed.held && !r.closed && r.laps < max_laps &&
           later(r.removed.pass_ms, last_crossing_ms(r, race_start_ms), race_start_ms);
}

bool restore_removed_crossing(TRacer& r, int32_t race_start_ms) {
    if (!can_restore(r, race_start_ms)) return false;
    const bool before_closing = restores_before_closing(r, race_start_ms);
    const RemovedCrossing back = r.removed;
    r.removed = {};
    if (before_closing) {
        // The closing crossing leaves the arrays again; the racer stays closed by it.
        const int32_t n = r.laps;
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

bool can_receive(const TRacer& to, int32_t pass_ms, int32_t race_start_ms) {
    if (to.laps >= max_laps) return false;
    return !(to.closed && later(pass_ms, to.last_pass_ms, race_start_ms));
}

bool move_last_crossing(TRacer& from, TRacer& to, int32_t race_start_ms) {
    if (&from == &to || from.laps <= 0) return false;
    const int32_t pass_ms = from.pass_ms[from.laps];
    if (!can_receive(to, pass_ms, race_start_ms)) return false;
    const bool newest = later(pass_ms, last_crossing_ms(to, race_start_ms), race_start_ms);
    const RemovedCrossing moved = take_last(from, race_start_ms);
    insert_crossing(to, pass_ms, race_start_ms);
    if (moved.closing && newest && !to.closed) {
        to.closed = true;
        to.finish_ms = moved.finish_ms;
    }
    return true;
}

bool takes_corrections(RaceState state) {
    return state == RaceState::race_started || state == RaceState::race_stopped ||
           state == RaceState::race_finished;
}

CorrectionOptions correction_options(RaceData& race, int32_t k) {
    CorrectionOptions options;
    if (!takes_corrections(race.race_state.load())) return options;
    const int32_t n = std::clamp(race.racer_count.load(), 0, keyed_racers);
    if (k < 1 || k > n) return options;
    const int32_t start = race.race_start_ms.load();
    std::array<TRacer, racer_slots + 1> records;
    {
        std::lock_guard lock(race.racers_lock);
        std::copy(race.racers.begin() + 1, race.racers.begin() + 1 + n, records.begin() + 1);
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
    for (int32_t j = 1; j <= n; ++j) {
        options.can_move_to[j] =
            j != k && options.can_remove && can_receive(records[j], r.pass_ms[r.laps], start);
    }
    return options;
}

bool apply_correction(RaceData& race, const Correction& c) {
    if (!takes_corrections(race.race_state.load())) return false;
    const int32_t n = std::clamp(race.racer_count.load(), 0, keyed_racers);
    if (c.racer < 1 || c.racer > n) return false;
    const bool move = c.kind == CorrectionKind::move_last;
    if (move && (c.to_racer < 1 || c.to_racer > n || c.to_racer == c.racer)) return false;
    const int32_t start = race.race_start_ms.load();
    // The journal's events, posted once the lock is released: the crossings
    // counted here come before the correction, as they did to the records.
    std::array<RaceEvent, 3> events{};
    int32_t event_count = 0;
    bool changed = false;
    {
        std::lock_guard lock(race.racers_lock);
        TRacer& r = race.racers[c.racer];
        TRacer* to = move ? &race.racers[c.to_racer] : nullptr;
        // Counted here, as the confirmation does; pending stays set, so the
        // lap worker still shows the racer.
        for (const int32_t k : {c.racer, move ? c.to_racer : 0}) {
            if (k != 0 && race.racers[k].uncounted) {
                events[event_count++] = counted_lap_event(race, k);
            }
        }
        if (!c.seen_last_pass_ms || *c.seen_last_pass_ms == last_crossing_ms(r, start)) {
            switch (c.kind) {
                case CorrectionKind::remove_last:
                    changed = remove_last_crossing(r, start);
                    break;
                case CorrectionKind::restore_removed:
                    changed = restore_removed_crossing(r, start);
                    break;
                case CorrectionKind::move_last:
                    changed = move_last_crossing(r, *to, start);
                    break;
            }
        }
        if (changed) {
            r.pending = true;
            if (to != nullptr) to->pending = true;
            RaceEvent& event = events[event_count++];
            event.kind = RaceEventKind::correction;
            event.correction = c.kind;
            event.racer = c.racer;
            event.to_racer = move ? c.to_racer : 0;
            event.seq = race.event_seq.fetch_add(1);
        }
    }
    for (int32_t i = 0; i < event_count; ++i) post_event(race, events[i]);
    if (event_count > 0) race.lap_event.set();
    return changed;
}

}  // namespace engine
