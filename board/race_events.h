#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <utility>

namespace board {

// What the board has just shown. Windows and services that follow the race (the lap sheets,
// the day's standings, the live view, the sound) listen here rather than poll, and are told on
// the UI thread, after the panels have changed, so they read the same records the panels show;
// what the board shows they read in its model (`BoardFace::model()`), which already holds the
// change.
enum class RaceEventKind {
    racer_shown,   // a racer's panel changed: a counted lap (racer)
    places_shown,  // the standings pass put up the places and the fastest racer
    clock_shown,   // the race clock moved
    armed,
    started,
    stopped,
    restarted,
    cancelled,
    finished,
    confirmed,  // the results are final and their files written
    corrected,  // a correction changed a racer's records (racer)
    restored,   // an unfinished race came back from its journal
};

struct RaceEvent {
    RaceEventKind kind;
    int32_t racer = 0;  // for racer_shown and corrected
};

// Listeners run in the order they subscribed; none may block, since every key's lap passes here.
class RaceEvents {
  public:
    using Listener = std::function<void(const RaceEvent&)>;

    // A listener may subscribe another (an addition switched on from a listener): it is told
    // from the next event on.
    void subscribe(Listener listener) { listeners_.push_back(std::move(listener)); }
    void tell(const RaceEvent& event) const {
        // By index over a deque: one subscribed meanwhile moves none of those being told.
        const std::size_t told = listeners_.size();
        for (std::size_t i = 0; i < told; ++i) listeners_[i](event);
    }
    bool empty() const { return listeners_.empty(); }

  private:
    std::deque<Listener> listeners_;
};

}  // namespace board
