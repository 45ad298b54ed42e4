/*
 * Empties the records and both lists, then bumps the generation so ShowRacer drops older texts.
 */
#include "engine/race_data.h"

namespace engine {

void reset_records(RaceData& race) {
    std::lock_guard lock(race.racers_lock);
    race.racers.fill(TRacer{});
    race.corrections.clear();
    race.interruptions.clear();
    race.records_generation.fetch_add(1);
}

}  // namespace engine
