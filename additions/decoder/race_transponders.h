#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "engine/race_data.h"

namespace additions {

// Where a boat of the race takes its transponder from.
enum class TransponderFrom {
    none,
    race,        // the operator changed it for this race
    entry,       // the race day's entry the boat carries
    remembered,  // the decoder window's own list, kept across races
};

// What each source says of one boat.
struct BoatClaims {
    bool changed = false;           // the operator changed the boat's for this race...
    std::optional<uint32_t> race;   // ...to this one, or to none
    std::optional<uint32_t> entry;  // the transponder of the entry the boat carries
    std::optional<uint32_t> remembered;
};

struct BoatTransponder {
    std::optional<uint32_t> transponder;
    TransponderFrom from = TransponderFrom::none;

    bool operator==(const BoatTransponder&) const = default;
};

// Boats 1..keyed racers; index 0 unused.
using RaceBoatClaims = std::array<BoatClaims, engine::keyed_racers + 1>;
using RaceBoats = std::array<BoatTransponder, engine::keyed_racers + 1>;

// The transponder each boat carries in the race: the operator's change for this race, else its
// entry's, else the remembered one. A transponder counts for one boat: a source before takes it
// from a boat whose claim comes after, and that boat has none (it does not fall back further,
// so a boat never counts with a transponder its competitor no longer carries).
RaceBoats race_transponders(const RaceBoatClaims& claims);

}  // namespace additions
