#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace additions {

// "1A": a transponder's number as the decoder sends it and the window shows it.
std::string transponder_text(uint32_t transponder);
// Hex digits, upper or lower case, at most eight; nullopt for anything else.
std::optional<uint32_t> parse_transponder(std::string_view text);

// Which boat carries which transponder, and the crossings of transponders no boat carries yet,
// kept with their moments so that they count for the boat they are given to.
class TransponderBoats {
  public:
    struct Unknown {
        uint32_t count = 0;
        int32_t last_ms = 0;           // the race's clock of the last crossing
        std::vector<int32_t> moments;  // in the order they came
    };

    std::optional<int32_t> boat(uint32_t transponder) const;
    // The boat's transponder; nullopt for a boat without one.
    std::optional<uint32_t> transponder_of(int32_t boat) const;
    // Gives the boat this transponder, taking it from any boat that had it and giving up the
    // boat's previous one. Returns the crossings of the transponder seen so far while it was
    // unknown, in the order they came; they are no longer kept.
    std::vector<int32_t> assign(uint32_t transponder, int32_t boat);
    void unassign_boat(int32_t boat);
    const std::map<uint32_t, int32_t>& assigned() const { return boats_; }

    void crossed_unknown(uint32_t transponder, int32_t moment_ms);
    const std::map<uint32_t, Unknown>& unknown() const { return unknown_; }
    // A new race: what was unknown in the last one is forgotten.
    void forget_unknown() { unknown_.clear(); }

  private:
    std::map<uint32_t, int32_t> boats_;
    std::map<uint32_t, Unknown> unknown_;
};

}  // namespace additions
