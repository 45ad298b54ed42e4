/*
 * Settles each boat's transponder in three passes over the boats, one per source in order of
 * precedence; the record of decided boats and taken transponders carries over from pass to pass.
 */
#include "additions/decoder/race_transponders.h"

#include <set>

namespace additions {

RaceBoats race_transponders(const RaceBoatClaims& claims) {
    RaceBoats out{};
    std::array<bool, engine::keyed_racers + 1> decided{};
    std::set<uint32_t> taken;
    const auto claim = [&](std::size_t boat, std::optional<uint32_t> t, TransponderFrom from) {
        // Set even when the transponder is none or already taken, so that later passes skip the
        // boat.
        decided[boat] = true;
        if (!t || !taken.insert(*t).second) return;
        out[boat] = {t, from};
    };
    for (std::size_t b = 1; b < claims.size(); ++b) {
        if (claims[b].changed) claim(b, claims[b].race, TransponderFrom::race);
    }
    for (std::size_t b = 1; b < claims.size(); ++b) {
        if (!decided[b] && claims[b].entry) claim(b, claims[b].entry, TransponderFrom::entry);
    }
    for (std::size_t b = 1; b < claims.size(); ++b) {
        if (!decided[b] && claims[b].remembered) {
            claim(b, claims[b].remembered, TransponderFrom::remembered);
        }
    }
    return out;
}

}  // namespace additions
