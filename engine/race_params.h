#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/race_data.h"

namespace engine {

struct ClassEntry {
    const char* item;  // UTF-8
    int32_t race_duration_ms;
    const char* token;
};
struct NamedEntry {
    const char* item;  // UTF-8
    const char* token;
};

extern const std::array<ClassEntry, 5> class_table;  // class list
extern const std::array<NamedEntry, 8> heat_table;   // heat list
extern const std::array<NamedEntry, 9> group_table;  // group list
constexpr int32_t count_items = 12;                  // count list: index i gives 12 - i racers

// The dialog's selected indexes (all valid) and the shortest-lap text.
struct ParamSelection {
    int group_index = 0;
    int class_index = 0;
    int count_index = 0;
    int heat_index = 0;
    std::string min_lap_text = "5";
};

// 1000 x an integer text (optional sign, decimal digits), saturated to the
// int32 range; 5000 for any other text.
int32_t parse_min_lap_ms(std::string_view text);

// The list whose index names no row of its table; none when every list has one.
enum class SelectionFault { none, group, race_class, count, heat };

struct SettingsFromSelection {
    SelectionFault fault = SelectionFault::none;
    RaceSettings settings;  // meaningful only without a fault
    bool ok() const { return fault == SelectionFault::none; }
};

// The race settings of a selection, or the first list without a row. It
// runs inside the start command's slot, so a bad index is a result for the
// caller to handle, never an exception.
SettingsFromSelection settings_from_selection(const ParamSelection& selection,
                                              const platform::LocalDateTime& accepted_at);

// Whether the parameters dialog can have given these settings: a row of each list with its
// token, text and (for the class) duration, 1..12 racers and a shortest lap its text can make.
// Settings read back from a file are trusted only then: their texts name files and fill
// protocols.
bool dialog_can_give(const RaceSettings& settings);

}  // namespace engine
