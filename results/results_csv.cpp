#include "results/results_csv.h"

#include <string_view>
#include <tuple>
#include <vector>

#include "results/race_figures.h"
#include "results/results_table.h"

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
    for (const TableRow& row : table_rows(input)) {
        const std::string& name = names[static_cast<std::size_t>(row.racer)];
        const std::string racer = std::to_string(row.racer);
        const std::string place = std::to_string(row.place);
        if (row.lap == 0) {
            add_row(out, named, name, race, racer, place, "", "", "");
            continue;
        }
        add_row(out, named, name, race, racer, place, std::to_string(row.lap),
                seconds_text(row.lap_ms, '.'), seconds_text(row.from_start_ms, '.'));
    }
    return out;
}

}  // namespace results
