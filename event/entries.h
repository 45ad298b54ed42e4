#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace event {

// One competitor of the day: the boat number is the racer's F-key in that group's heats.
struct Entry {
    std::string class_token;  // "Eco-expert"
    std::string group_token;  // "Group1".."Group8", "Final"
    int32_t number = 0;       // 1..12
    std::string name;         // UTF-8, as typed
    std::string club;
    std::string start_number;
    // The transponder the boat carries, as the decoder sends it: 1..8 hexadecimal digits, upper
    // case ("1A"); empty where none.
    std::string transponder = {};

    bool operator==(const Entry&) const = default;
};

// In a heat a boat may carry another competitor of its group than the list says: the boat
// number `boat` in that heat is the entry listed under `entry_number`.
struct HeatOverride {
    std::string class_token, group_token, heat_token;
    int32_t boat = 0;
    int32_t entry_number = 0;

    bool operator==(const HeatOverride&) const = default;
};

// The class's token for its item text ("Эксперт, 6 мин"), its first word ("Эксперт") or the token.
std::optional<std::string> class_token_of(std::string_view text);
// The group's token for "Группа 1", "Финал" or the token itself.
std::optional<std::string> group_token_of(std::string_view text);
// The texts the board shows for a token; the token itself when it is unknown.
std::string class_text_of(std::string_view token);
std::string group_text_of(std::string_view token);
std::string heat_text_of(std::string_view token);
// The heat's number for "Race3"; 0 when the token is no heat.
int32_t heat_number_of(std::string_view token);

// The transponder as the entries keep it: trimmed and upper-cased; the text as it was when it is
// no transponder, for entry_fault to name.
std::string transponder_of_text(std::string_view text);
// The number of a transponder entry_fault takes: "01A" and "1A" are one transponder.
uint32_t transponder_number(std::string_view hex);

// Why a list cannot stand, naming the row (from 1); empty when it can.
std::string entries_fault(const std::vector<Entry>& entries);
// Why one row cannot stand alone; empty when it can.
std::string entry_fault(const Entry& entry);

// The entry in a group under a number.
const Entry* find_entry(const std::vector<Entry>& entries, std::string_view class_token,
                        std::string_view group_token, int32_t number);

// The competitor a boat of a heat carries: the heat's override for the boat, or else the entry
// of its number unless an override of that heat moved that entry onto another boat.
const Entry* entry_for_boat(const std::vector<Entry>& entries,
                            const std::vector<HeatOverride>& overrides,
                            std::string_view class_token, std::string_view group_token,
                            std::string_view heat_token, int32_t boat);

// "Гонщик 3, Группа 2": the name of a boat no entry matches.
std::string unnamed_racer(int32_t boat, std::string_view group_token);

}  // namespace event
