/*
 * Ranks the racers each time places_event is set and has the place texts shown on the UI thread,
 * unless the records have moved to another generation since the snapshot.
 */
#include "engine/places_thread.h"

#include <utility>

namespace engine {

TPlaces_Thread::TPlaces_Thread(RaceData& race, platform::Dispatcher& ui, ShowPlacesFn show_places)
    : TThread(ui, "standings worker"), race_(race), show_places_(std::move(show_places)) {}

TPlaces_Thread::~TPlaces_Thread() {
    Terminate();
    // Set after Terminate, so the woken loop finds the flag; without it the worker would stay in
    // its wait.
    race_.places_event.set();
    WaitFor();
}

void TPlaces_Thread::Execute() {
    while (!Terminated()) {
        race_.places_event.wait(999'999'999);
        // The snapshot reads the state once, together with the records.
        const StandingsInput input = standings_snapshot(race_);
        if (!standings_ranked_state(input.state)) continue;
        apply_standings(standings_pass(input), input.racer_count, place_texts);
        generation = input.generation;
        Synchronize([this] { ShowPlaces(); });
    }
}

void TPlaces_Thread::ShowPlaces() {
    if (generation != race_.records_generation.load()) return;
    if (show_places_) show_places_(place_texts);
}

}  // namespace engine
