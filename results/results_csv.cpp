#include "results/results_csv.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "results/race_figures.h"

namespace results {
namespace {

void add_row(std::string& out, std::initializer_list<std::string> fields) {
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

std::string results_csv(const protocol::ProtocolInput& input) {
    std::string out = "\xEF\xBB\xBF";
    add_row(out, {"Гонка", "Гонщик", "Место", "Круг", "Время круга, с", "Время от старта, с"});
    const std::string race = race_title(input);
    const int32_t count = std::clamp(input.racer_count, 0, engine::racer_slots);
    for (int32_t k = 1; k <= count; ++k) {
        const protocol::ProtocolRacer& r = input.racers[k];
        const std::string racer = std::to_string(k);
        const std::string place = std::to_string(r.place);
        const std::vector<int64_t> at = crossings_from_start(r);
        if (at.size() == 1) add_row(out, {race, racer, place, "", "", ""});
        for (std::size_t i = 1; i < at.size(); ++i) {
            add_row(out, {race, racer, place, std::to_string(i), seconds_text(r.lap_ms[i], '.'),
                          seconds_text(at[i], '.')});
        }
    }
    return out;
}

}  // namespace results
