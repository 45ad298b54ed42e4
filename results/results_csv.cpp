#include "results/results_csv.h"

#include <algorithm>
#include <string_view>
#include <tuple>
#include <vector>

#include "results/race_figures.h"

namespace results {
namespace {

// One field for every column, or it does not compile; the name column, where the race has
// names, after the racer's number.
template <typename... Fields>
void add_row(std::string& out, bool named, const std::string& name, const Fields&... fields) {
    static_assert(sizeof...(Fields) == csv_column::count, "a row has one field per column");
    std::vector<std::string> row{std::string(fields)...};
    if (named) row.insert(row.begin() + csv_column::racer + 1, name);
    bool first = true;
    for (const std::string& field : row) {
        if (!first) out += ',';
        out += csv_field(field);
        first = false;
    }
    out += "\r\n";
}

}  // namespace

std::string csv_field(const std::string& text) {
    // A spreadsheet takes a cell that starts so for a formula: an apostrophe before it keeps it
    // text, and the quotes keep the apostrophe with it.
    const bool formula =
        !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
    if (!formula && text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = formula ? "\"'" : "\"";
    for (char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string results_csv(const protocol::ProtocolInput& input, const RacerNames& names) {
    std::string out = "\xEF\xBB\xBF";
    const bool named = any_name(names);
    std::apply(
        [&](const auto&... columns) {
            add_row(out, named, std::string(results_csv_name_column), columns...);
        },
        results_csv_columns);
    const std::string race = race_title(input);
    const int32_t count = std::clamp(input.racer_count, 0, engine::racer_slots);
    for (int32_t k = 1; k <= count; ++k) {
        const protocol::ProtocolRacer& r = input.racers[k];
        const std::string racer = std::to_string(k);
        const std::string place = std::to_string(r.place);
        const std::vector<int64_t> at = crossings_from_start(r);
        const std::string& name = names[k];
        if (at.size() == 1) add_row(out, named, name, race, racer, place, "", "", "");
        for (std::size_t i = 1; i < at.size(); ++i) {
            add_row(out, named, name, race, racer, place, std::to_string(i),
                    seconds_text(r.lap_ms[i], '.'), seconds_text(at[i], '.'));
        }
    }
    return out;
}

}  // namespace results
