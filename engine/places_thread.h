#pragma once

#include <functional>

#include "engine/race_data.h"
#include "engine/standings.h"
#include "platform/core/thread.h"

namespace engine {

using ShowPlacesFn = std::function<void(const PlaceTexts& place_texts)>;

// The standings worker: after every handled lap, ranks the racers and hands
// the sixteen place texts to the UI thread.
class TPlaces_Thread : public platform::TThread {
  public:
    TPlaces_Thread(RaceData& race, platform::Dispatcher& ui, ShowPlacesFn show_places);
    // Stops and joins the worker; close the dispatcher first if a hand-off may be waiting.
    ~TPlaces_Thread() override;

  protected:
    void Execute() override;

  private:
    void ShowPlaces();

    RaceData& race_;
    ShowPlacesFn show_places_;
    uint32_t generation = 0;
    PlaceTexts place_texts;  // all empty at creation
};

}  // namespace engine
