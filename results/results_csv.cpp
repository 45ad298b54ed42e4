#include "results/results_csv.h"

#include <algorithm>
#include <tuple>
#include <vector>

#include "results/race_figures.h"

namespace results {
namespace {

// One field for every column, or it does not compile.
template <typename... Fields>
void add_row(std::string& out, const Fields&... fields) {
    static_assert(sizeof...(Fields) == csv_column::count, "a row has one field per column");
    bool first = true;
    ((out += first ? "" : ",", out += csv_field(std::string(fields)), first = false), ...);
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
    std::apply([&out](const auto&... names) { add_row(out, names...); }, results_csv_columns);
    const std::string race = race_title(input);
    const int32_t count = std::clamp(input.racer_count, 0, engine::racer_slots);
    for (int32_t k = 1; k <= count; ++k) {
        const protocol::ProtocolRacer& r = input.racers[k];
        const std::string racer = std::to_string(k);
        const std::string place = std::to_string(r.place);
        const std::vector<int64_t> at = crossings_from_start(r);
        if (at.size() == 1) add_row(out, race, racer, place, "", "", "");
        for (std::size_t i = 1; i < at.size(); ++i) {
            add_row(out, race, racer, place, std::to_string(i), seconds_text(r.lap_ms[i], '.'),
                    seconds_text(at[i], '.'));
        }
    }
    return out;
}

}  // namespace results
