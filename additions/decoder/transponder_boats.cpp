/*
 * Keeps a map from transponder to boat and a second one of crossings by transponders without a
 * boat. Crossings gather there through crossed_unknown until assign hands their moments to the
 * caller and drops them.
 */
#include "additions/decoder/transponder_boats.h"

#include <cstdio>

namespace additions {

std::string transponder_text(uint32_t transponder) {
    char text[12];
    std::snprintf(text, sizeof text, "%02X", transponder);
    return text;
}

std::optional<uint32_t> parse_transponder(std::string_view text) {
    // Eight hex digits fill 32 bits, so the value below cannot overflow: "1A" gives 1, then 1 * 16
    // + 10 = 26.
    if (text.empty() || text.size() > 8) return std::nullopt;
    uint32_t value = 0;
    for (const char c : text) {
        uint32_t digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<uint32_t>(c - '0');
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<uint32_t>(c - 'A' + 10);
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<uint32_t>(c - 'a' + 10);
        } else {
            return std::nullopt;
        }
        value = value * 16 + digit;
    }
    return value;
}

std::optional<int32_t> TransponderBoats::boat(uint32_t transponder) const {
    const auto it = boats_.find(transponder);
    if (it == boats_.end()) return std::nullopt;
    return it->second;
}

std::optional<uint32_t> TransponderBoats::transponder_of(int32_t boat) const {
    for (const auto& [transponder, b] : boats_) {
        if (b == boat) return transponder;
    }
    return std::nullopt;
}

void TransponderBoats::unassign_boat(int32_t boat) {
    for (auto it = boats_.begin(); it != boats_.end();) {
        it = it->second == boat ? boats_.erase(it) : std::next(it);
    }
}

std::vector<int32_t> TransponderBoats::assign(uint32_t transponder, int32_t boat) {
    // The boat's old transponder goes first; the next line then adds the new one or overwrites
    // another boat's hold on it, so a boat is never left with two.
    unassign_boat(boat);
    boats_[transponder] = boat;
    std::vector<int32_t> moments;
    if (const auto it = unknown_.find(transponder); it != unknown_.end()) {
        moments = std::move(it->second.moments);
        unknown_.erase(it);
    }
    return moments;
}

void TransponderBoats::crossed_unknown(uint32_t transponder, int32_t moment_ms) {
    // The first crossing creates the entry, with its count at 0.
    Unknown& u = unknown_[transponder];
    ++u.count;
    u.last_ms = moment_ms;
    u.moments.push_back(moment_ms);
}

}  // namespace additions
