/*
 * Moves a race from arming through start to stop, cancel, finish or confirmation. Arming stores
 * the limits and the racer count the later steps read. Start, stop and finish store their moments
 * before the new race_state; confirmation stores the state first and then settles the records
 * under racers_lock. Each step after arming posts its event once the state is set.
 */
#include "engine/race_control.h"

#include <algorithm>

#include "engine/update_thread.h"

namespace engine {
namespace {

// The number is drawn here, not when the event is posted, so the place of this call fixes the
// event's position in the sequence.
RaceEvent transition_event(RaceData& race, RaceEventKind kind, int32_t moment_ms = 0) {
    RaceEvent event;
    event.kind = kind;
    event.seq = race.event_seq.fetch_add(1);
    event.moment_ms = moment_ms;
    return event;
}

}  // namespace

void arm_race(RaceData& race, const RaceSettings& settings) {
    race.settings = settings;
    // No input reaches racers above F12, and every walk indexes by this count.
    race.settings.racer_count = std::clamp(settings.racer_count, 0, keyed_racers);
    race.race_duration_ms.store(settings.race_duration_ms);
    race.min_lap_ms.store(settings.min_lap_ms);
    race.racer_count.store(race.settings.racer_count);
    if (race.event_sink != nullptr) {
        race.event_sink->armed(race.event_seq.fetch_add(1), race.settings);
    }
}

void start_race_data(RaceData& race) {
    const int32_t start = platform::now_ms();
    race.race_start_ms.store(start);
    race.clock_origin_ms.store(start);
    RaceEvent event;
    {
        const int32_t n = std::clamp(race.racer_count.load(), 0, racer_slots);
        std::lock_guard lock(race.racers_lock);
        for (int32_t k = 1; k <= n; ++k) {
            race.racers[k].closed = false;
            // The shortest lap is measured from here too: with a minimum of 5000 ms, a key 4999 ms
            // after the start is refused and one at 5000 ms counts.
            race.racers[k].prev_pass_ms = start;
        }
        // Under the lock: every lap counted after it belongs to this start.
        event = transition_event(race, RaceEventKind::start, start);
    }
    // Last, so a worker that sees the race running also sees its start moment.
    race.race_state.store(RaceState::race_started);
    race.clock_event.set();
    post_event(race, event);
}

void stop_race_data(RaceData& race) {
    const int32_t t = platform::now_ms();
    const RaceEvent event = transition_event(race, RaceEventKind::stop, t);
    // A closing crossing adds the time since this moment to the racer's finish_ms, so it must be
    // in place before the state that lets crossings close racers.
    race.stop_moment_ms.store(t);
    race.race_state.store(RaceState::race_stopped);
    post_event(race, event);
}

void cancel_race_data(RaceData& race) {
    const RaceEvent event = transition_event(race, RaceEventKind::cancel);
    race.race_state.store(RaceState::preparation_aborted);
    post_event(race, event);
}

bool finish_race_data(RaceData& race) {
    // Once the state has left race_started a repeated call does nothing, so a stop moment already
    // stored is kept.
    if (race.race_state.load() != RaceState::race_started) return false;
    const int32_t t = platform::now_ms();
    if (platform::ms_since(race.race_start_ms.load(), t) < race.race_duration_ms.load()) {
        return false;
    }
    const RaceEvent event = transition_event(race, RaceEventKind::finish, t);
    race.stop_moment_ms.store(t);
    race.race_state.store(RaceState::race_finished);
    post_event(race, event);
    return true;
}

void confirm_race_data(RaceData& race) {
    race.race_state.store(RaceState::race_finished_confirmed);
    std::array<RaceEvent, racer_slots + 1> counted{};
    int32_t counted_n = 0;
    RaceEvent event;
    {
        const int32_t n = std::clamp(race.racer_count.load(), 0, racer_slots);
        std::lock_guard lock(race.racers_lock);
        for (int32_t k = 1; k <= n; ++k) {
            TRacer& racer = race.racers[k];
            // Counted here rather than left to the lap worker, so the protocol
            // written right after includes it without waiting for a worker.
            if (racer.uncounted) counted[counted_n++] = counted_lap_event(race, k);
            racer.pending = true;
            // accept_pass goes by this flag, not by the confirmed state, so this is what turns
            // later keys away.
            racer.closed = true;
        }
        event = transition_event(race, RaceEventKind::confirm);
    }
    for (int32_t i = 0; i < counted_n; ++i) post_event(race, counted[i]);
    post_event(race, event);
    race.places_event.set();
    race.lap_event.set();
}

}  // namespace engine
