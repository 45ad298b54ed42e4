#include "engine/update_thread.h"

#include <algorithm>
#include <utility>

#include "engine/text_forms.h"

namespace engine {

int32_t count_lap(TRacer& racer) {
    racer.uncounted = false;
    const int32_t d = platform::ms_since(racer.prev_pass_ms, racer.last_pass_ms);
    // Only the crossing that closes a racer can come after its 120th lap; it
    // keeps its finish_ms but has no place left in the arrays.
    if (racer.laps >= max_laps) return d;
    const int32_t n = ++racer.laps;
    racer.lap_ms[n] = d;
    racer.pass_ms[n] = racer.last_pass_ms;
    if (n == 1 || d < racer.best_lap_ms) {
        racer.best_lap_ms = d;
        racer.best_lap_no = n;
    }
    racer.prev_pass_ms = racer.last_pass_ms;
    return d;
}

RaceEvent counted_lap_event(RaceData& race, int32_t k) {
    TRacer& racer = race.racers[k];
    RaceEvent event;
    event.kind = racer.closed ? RaceEventKind::close : RaceEventKind::lap;
    event.racer = k;
    event.moment_ms = racer.last_pass_ms;
    event.lap_ms = count_lap(racer);
    event.lap = racer.laps;
    event.finish_ms = racer.finish_ms;
    event.seq = race.event_seq.fetch_add(1);
    return event;
}

TUpdate_Thread::TUpdate_Thread(RaceData& race, platform::Dispatcher& ui, ShowRacerFn show_racer)
    : TThread(ui, "lap worker"), race_(race), show_racer_(std::move(show_racer)) {}

TUpdate_Thread::~TUpdate_Thread() {
    // Stops the loop here, while the derived part that Execute uses still exists.
    Terminate();
    race_.lap_event.set();
    WaitFor();
}

void TUpdate_Thread::Execute() {
    while (!Terminated()) {
        race_.lap_event.wait(9000);
        scan();
    }
}

void TUpdate_Thread::scan() {
    const int32_t n = std::clamp(race_.racer_count.load(), 0, racer_slots);
    for (int32_t k = 1; k <= n; ++k) {
        RaceEvent counted;
        bool was_counted = false;
        {
            std::lock_guard lock(race_.racers_lock);
            TRacer& racer = race_.racers[k];
            if (!racer.pending) continue;
            racer.pending = false;
            const bool confirmed = race_.race_state.load() == RaceState::race_finished_confirmed;
            // A confirmation only asks for the final display; the lap counted
            // here is a crossing accepted before it, in whatever state.
            if (racer.uncounted) {
                counted = counted_lap_event(race_, k);
                was_counted = true;
            }
            // The record's last lap: a closing crossing after the 120th lap is
            // not stored, so the label does not show its duration either.
            const int32_t last_ms = racer.laps > 0 ? racer.lap_ms[racer.laps] : 0;
            laps_text = lap_count_text(racer.laps);
            best_text = lap_time_text(racer.best_lap_ms);
            last_text = lap_time_text(confirmed ? racer.finish_ms : last_ms);
            racer_no = k;
            generation = race_.records_generation.load();
        }
        if (was_counted) post_event(race_, counted);
        race_.places_event.set();
        Synchronize([this] { ShowRacer(); });
    }
}

void TUpdate_Thread::ShowRacer() {
    if (racer_no < 1 || racer_no > racer_slots || !show_racer_) return;
    if (generation != race_.records_generation.load()) return;
    show_racer_(racer_no, laps_text, best_text, last_text);
}

}  // namespace engine
