#include "results/results_csv.h"

#include <vector>

#include "results/race_figures.h"
#include "results/results_table.h"

namespace results {
namespace {

void add_row(std::string& out, const std::vector<std::string>& fields) {
    bool first = true;
    for (const std::string& field : fields) {
        if (!first) out += ',';
        out += csv_field(field);
        first = false;
    }
    out += "\r\n";
}

}  // namespace

std::string csv_field(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string results_csv(const protocol::ProtocolInput& input) {
    std::string out = "\xEF\xBB\xBF";
    add_row(out, table_headings());
    const std::string race = race_title(input);
    for (const TableRow& row : table_rows(input)) {
        if (row.lap == 0) {
            add_row(out, {race, std::to_string(row.racer), std::to_string(row.place), "", "", ""});
            continue;
        }
        add_row(out, {race, std::to_string(row.racer), std::to_string(row.place),
                      std::to_string(row.lap), seconds_text(row.lap_ms, '.'),
                      seconds_text(row.from_start_ms, '.')});
    }
    return out;
}

}  // namespace results
