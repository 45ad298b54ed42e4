/*
 * Changes racers' records by crossings merged from counting stations and journals what was done.
 * apply_lap_change first, under racers_lock, counts a waiting crossing, filters out moments
 * already recorded, takes crossings and then puts others. Once the lock is released it posts the
 * events, hands the newest crossings to register_pass_at and wakes the workers. Moments are
 * compared as race times, so a race across midnight keeps its order.
 */
#include "engine/station_input.h"

#include <algorithm>

#include "engine/crossing_input.h"
#include "engine/update_thread.h"

namespace engine {
namespace {

// Race time of a moment; a race never lasts half a day, so a moment a little before the start
// reads as negative.
int32_t race_time(int32_t moment_ms, int32_t race_start_ms) {
    const int32_t d = platform::ms_since(race_start_ms, moment_ms);
    // A moment 500 ms before the start arrives as a day less 500 and becomes -500.
    return d > platform::ms_per_day / 2 ? d - platform::ms_per_day : d;
}

// Leaves `seq` at 0; the caller numbers the event while it holds racers_lock.
RaceEvent merge_event(CorrectionKind op, int32_t k, int32_t lap, int32_t moment_ms) {
    RaceEvent e;
    e.kind = RaceEventKind::merge;
    e.correction = op;
    e.racer = k;
    e.lap = lap;
    e.moment_ms = moment_ms;
    return e;
}

}  // namespace

bool take_station_crossing(TRacer& r, int32_t moment_ms, int32_t race_start_ms) {
    const int32_t n = crossing_number(r, moment_ms);
    if (n == 0) return false;
    take_crossing(r, n, race_start_ms);
    return true;
}

bool put_station_crossing(TRacer& r, int32_t moment_ms, const CorrectionFrame& frame) {
    const int32_t start = frame.race_start_ms;
    const int32_t at = race_time(moment_ms, start);
    if (at <= 0 || r.laps >= max_laps) return false;
    const int32_t last = race_time(last_crossing_ms(r, start), start);
    // A closed racer still accepts crossings up to its closing one.
    if (r.closed && at > race_time(r.last_pass_ms, start)) return false;
    RemovedCrossing c;
    c.held = true;
    c.pass_ms = moment_ms;
    // With the stop at race time 300000 and the last crossing at 290000, one put at 304000 closes
    // the racer with finish_ms 4000; one at 295000 does not.
    c.closing = frame.stopped && !r.closed && at > last && at >= race_time(frame.stop_ms, start);
    c.finish_ms = c.closing ? platform::ms_since(frame.stop_ms, moment_ms) : 0;
    put_crossing(r, c, start);
    return true;
}

void journal_station_report(RaceData& race, int32_t station, int32_t racer, int32_t moment_ms,
                            int32_t uncertainty_ms, int64_t sequence) {
    RaceEvent e;
    e.kind = RaceEventKind::report;
    e.station = station;
    e.racer = racer;
    e.moment_ms = moment_ms;
    e.lap_ms = uncertainty_ms;
    e.sequence = sequence;
    e.seq = race.event_seq.fetch_add(1);
    post_event(race, e);
}

bool apply_lap_change(RaceData& race, int32_t k, const std::vector<int32_t>& taken,
                      const std::vector<int32_t>& put_asked, int32_t same_ms) {
    if (!takes_corrections(race.race_state.load())) return false;
    if (k < 1 || k > race.racer_count.load() || k > keyed_racers) return false;
    const CorrectionFrame frame = correction_frame(race);
    const int32_t start = frame.race_start_ms;
    bool changed = false;
    std::vector<RaceEvent> events;
    std::vector<int32_t> put;
    std::size_t appended_from = 0;
    {
        std::lock_guard lock(race.racers_lock);
        TRacer& r = race.racers[k];
        // Counted first, so that its moment is in pass_ms for the comparisons below and its event
        // is numbered before the merge's.
        if (r.uncounted) events.push_back(counted_lap_event(race, k));
        // What the record already has (what is to be taken aside) is not put again.
        for (const int32_t m : put_asked) {
            bool known = false;
            for (int32_t i = 1; i <= r.laps && !known; ++i) {
                // A crossing about to be taken must not block its replacement a few ms away.
                if (std::find(taken.begin(), taken.end(), r.pass_ms[i]) != taken.end()) continue;
                const int32_t d = race_time(m, start) - race_time(r.pass_ms[i], start);
                // With same_ms 300, a recorded 61200 makes an asked 61000 known, as d is -200.
                known = d <= same_ms && d >= -same_ms;
            }
            if (!known) put.push_back(m);
        }
        // Newest first, so each event keeps the lap number from before the change: taking laps 3
        // and 5 in time order would report the second as 4.
        for (auto m = taken.rbegin(); m != taken.rend(); ++m) {
            const int32_t n = crossing_number(r, *m);
            if (n == 0 || !take_station_crossing(r, *m, start)) continue;
            changed = true;
            RaceEvent e = merge_event(CorrectionKind::remove_at, k, n, *m);
            e.seq = race.event_seq.fetch_add(1);
            events.push_back(e);
        }
        appended_from = put.size();
        // The newest crossings of a change that takes nothing count as keys do.
        if (taken.empty()) {
            appended_from = 0;
            const int32_t last = race_time(last_crossing_ms(r, start), start);
            // The list is in time order, so the first moment after the last crossing splits it in
            // two.
            while (appended_from < put.size() && race_time(put[appended_from], start) <= last) {
                ++appended_from;
            }
        }
        for (std::size_t i = 0; i < appended_from; ++i) {
            if (!put_station_crossing(r, put[i], frame)) continue;
            changed = true;
            RaceEvent e = merge_event(CorrectionKind::add_at, k, 0, put[i]);
            e.seq = race.event_seq.fetch_add(1);
            events.push_back(e);
        }
        // Set without `uncounted`, this makes the lap worker redisplay the racer and count
        // nothing.
        if (changed) r.pending = true;
    }
    // Posted only now because post_event must not run under racers_lock.
    for (const RaceEvent& e : events) post_event(race, e);
    for (std::size_t i = appended_from; i < put.size(); ++i) {
        // The call stands left of the || so that it runs for each crossing, even once `changed` is
        // true.
        changed = register_pass_at(race, k, put[i]) || changed;
    }
    // Tests the events rather than `changed`: a waiting crossing counted above needs showing even
    // if no merge followed.
    if (!events.empty()) {
        race.lap_event.set();
        race.places_event.set();
    }
    return changed;
}

}  // namespace engine
