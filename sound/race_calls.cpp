#include "sound/race_calls.h"

#include "engine/race_data.h"

namespace sound {
namespace {

CallStep forget() {
    return {CallStep::Kind::forget, {}, 0};
}

// The race's time and its result go before the laps still waiting to be called, which a burst
// of crossings could otherwise keep past the 2 s a call may wait.
void say_before_laps(std::vector<CallStep>& steps, const QString& call) {
    steps.push_back(forget());
    if (!call.isEmpty()) steps.push_back({CallStep::Kind::say, call, 0});
}

}  // namespace

std::vector<CallStep> race_calls(const board::RaceEvent& event, const RaceView& view,
                                 RaceFollow& follow) {
    using board::RaceEventKind;
    std::vector<CallStep> steps;
    switch (event.kind) {
        case RaceEventKind::racer_shown: {
            const QString call = follow.laps.lap_shown(event.racer, view.laps(event.racer));
            if (!call.isEmpty()) steps.push_back({CallStep::Kind::say, call, lap_call_ms});
            break;
        }
        case RaceEventKind::clock_shown: {
            const int32_t elapsed = view.elapsed_ms();
            for (const QString& call : clock_calls(view.duration_ms(), follow.elapsed_ms, elapsed))
                say_before_laps(steps, call);
            follow.elapsed_ms = elapsed;
            break;
        }
        case RaceEventKind::finished:
            say_before_laps(steps, finish_call);
            break;
        case RaceEventKind::confirmed:
            say_before_laps(steps, view.podium());
            break;
        case RaceEventKind::armed:
        case RaceEventKind::restarted:
        case RaceEventKind::cancelled:
            follow.laps.reset();
            follow.elapsed_ms = 0;
            steps.push_back(forget());
            break;
        case RaceEventKind::corrected:
            follow.laps.take(event.racer, view.laps(event.racer));
            break;
        case RaceEventKind::restored:
            for (int32_t k = 1; k <= engine::racer_slots; ++k) follow.laps.take(k, view.laps(k));
            follow.elapsed_ms = view.elapsed_ms();
            break;
        // Nothing to say: the places and the clock's start and stop are seen, not heard.
        case RaceEventKind::places_shown:
        case RaceEventKind::started:
        case RaceEventKind::stopped:
            break;
    }
    return steps;
}

}  // namespace sound
