/*
 * Turns the rows and lap text chosen in the parameters dialog into RaceSettings, and tests the
 * reverse: whether given settings could have come from that dialog. settings_from_selection and
 * dialog_can_give read the same three constant tables, so editing a row changes both what is
 * produced and what is accepted. Settings kept with a former text or duration then no longer pass.
 */
#include "engine/race_params.h"

#include <limits>

namespace engine {

// A row's position is the list index that settings_from_selection looks up, so reordering rows
// changes what an index means.
const std::array<ClassEntry, 5> class_table = {{
    {"Стандарт, 8 мин", 480000, "Eco-standard"},
    {"Эксперт, 6 мин", 360000, "Eco-expert"},
    {"Моно, 6 мин", 360000, "Eco-mono"},
    {"Гидро, 5 мин", 300000, "Eco-hydro"},
    {"Эко-Тим, 18 мин", 1080000, "Eco-team"},
}};

const std::array<NamedEntry, 8> heat_table = {{
    {"Заезд 1", "Race1"},
    {"Заезд 2", "Race2"},
    {"Заезд 3", "Race3"},
    {"Заезд 4", "Race4"},
    {"Заезд 5", "Race5"},
    {"Заезд 6", "Race6"},
    {"Заезд 7", "Race7"},
    {"Заезд 8", "Race8"},
}};

const std::array<NamedEntry, 9> group_table = {{
    {"Финал", "Final"},
    {"Группа 1", "Group1"},
    {"Группа 2", "Group2"},
    {"Группа 3", "Group3"},
    {"Группа 4", "Group4"},
    {"Группа 5", "Group5"},
    {"Группа 6", "Group6"},
    {"Группа 7", "Group7"},
    {"Группа 8", "Group8"},
}};

namespace {

template <typename Table>
bool has_row(const Table& table, int index) {
    return index >= 0 && static_cast<size_t>(index) < table.size();
}

constexpr int32_t default_min_lap_ms = 5000;
constexpr int64_t ms_per_second = 1000;
constexpr int64_t int32_low = std::numeric_limits<int32_t>::min();
constexpr int64_t int32_high = std::numeric_limits<int32_t>::max();
// Any magnitude above this already saturates once multiplied by 1000, so the
// digits after it can no longer change the result and need not be accumulated.
constexpr int64_t magnitude_cap = int32_high / ms_per_second + 2;

}  // namespace

// Gives the milliseconds of a whole number of seconds: the sign is stripped first, the digits are
// gathered in 64 bits, and the product is clamped at the end.
int32_t parse_min_lap_ms(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Reached by an empty text and by a lone sign.
    if (text.empty()) return default_min_lap_ms;

    int64_t magnitude = 0;
    for (const char c : text) {
        // One character that is no digit discards the whole text: "5.5", " 5" and "+-5" all give
        // 5000.
        if (c < '0' || c > '9') return default_min_lap_ms;
        // The loop still runs on past the cap, so a bad character late in a long text is found.
        // "99999999" stops growing at 9999999, which is clamped below.
        if (magnitude < magnitude_cap) magnitude = magnitude * 10 + (c - '0');
    }
    // The product needs 64 bits: "2147484" gives 2147484000, 353 above the int32 maximum.
    const int64_t ms = (negative ? -magnitude : magnitude) * ms_per_second;
    if (ms < int32_low) return static_cast<int32_t>(int32_low);
    if (ms > int32_high) return static_cast<int32_t>(int32_high);
    return static_cast<int32_t>(ms);
}

SettingsFromSelection settings_from_selection(const ParamSelection& selection,
                                              const platform::LocalDateTime& accepted_at) {
    // The indexes are checked in this order and the first bad one is reported, before a table is
    // read.
    if (!has_row(group_table, selection.group_index)) return {SelectionFault::group, {}};
    if (!has_row(class_table, selection.class_index)) return {SelectionFault::race_class, {}};
    if (selection.count_index < 0 || selection.count_index >= count_items)
        return {SelectionFault::count, {}};
    if (!has_row(heat_table, selection.heat_index)) return {SelectionFault::heat, {}};

    const ClassEntry& race_class = class_table[static_cast<size_t>(selection.class_index)];
    const NamedEntry& heat = heat_table[static_cast<size_t>(selection.heat_index)];
    const NamedEntry& group = group_table[static_cast<size_t>(selection.group_index)];
    RaceSettings settings;
    // Index 0 gives 12 racers, index 11 gives 1.
    settings.racer_count = count_items - selection.count_index;
    // An unreadable text is no fault here; it becomes 5000.
    settings.min_lap_ms = parse_min_lap_ms(selection.min_lap_text);
    settings.race_duration_ms = race_class.race_duration_ms;
    settings.event_datetime = accepted_at;
    settings.class_token = race_class.token;
    settings.heat_token = heat.token;
    settings.group_token = group.token;
    settings.class_text = race_class.item;
    settings.heat_text = heat.item;
    settings.group_text = group.item;
    return {SelectionFault::none, settings};
}

bool dialog_can_give(const RaceSettings& settings) {
    // Token and text must match in the same row: "Race1" with the text of "Race2" is refused.
    const auto named = [&](const auto& table, const std::string& token, const std::string& text) {
        for (const NamedEntry& e : table) {
            if (token == e.token && text == e.item) return true;
        }
        return false;
    };
    bool race_class = false;
    for (const ClassEntry& e : class_table) {
        // Duration alone can't identify a class, as two rows share 360000, so all three fields
        // must agree in one row.
        race_class =
            race_class || (settings.class_token == e.token && settings.class_text == e.item &&
                           settings.race_duration_ms == e.race_duration_ms);
    }
    // The dialog's shortest lap is whole seconds, or the saturated ends of the range.
    const int32_t min_lap = settings.min_lap_ms;
    // 5000 passes and 5500 does not. The ends need their own tests because 2147483647 leaves a
    // remainder of 647.
    const bool lap_ok = min_lap % static_cast<int32_t>(ms_per_second) == 0 ||
                        min_lap == static_cast<int32_t>(int32_low) ||
                        min_lap == static_cast<int32_t>(int32_high);
    return race_class && named(heat_table, settings.heat_token, settings.heat_text) &&
           named(group_table, settings.group_token, settings.group_text) &&
           settings.racer_count >= 1 && settings.racer_count <= count_items && lap_ok;
}

}  // namespace engine
