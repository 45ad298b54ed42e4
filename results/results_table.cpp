/*
 * Turns a race into the rows that the CSV and the workbook share, with headings built from the
 * CSV's own column list so that the two cannot drift apart.
 */
#include "results/results_table.h"

#include <algorithm>

#include "results/race_figures.h"
#include "results/results_csv.h"

namespace results {

const std::vector<std::string>& table_headings() {
    static const std::vector<std::string> headings(results_csv_columns.begin(),
                                                   results_csv_columns.end());
    return headings;
}

std::vector<TableRow> table_rows(const protocol::ProtocolInput& input) {
    std::vector<TableRow> rows;
    const int32_t count = std::clamp(input.racer_count, 0, engine::racer_slots);
    for (int32_t k = 1; k <= count; ++k) {
        const protocol::ProtocolRacer& r = input.racers[k];
        const std::vector<int64_t> at = crossings_from_start(r);
        // The first entry is the start itself, so a single entry means no laps; otherwise entry i
        // closes lap i.
        if (at.size() == 1) rows.push_back({k, r.place, 0, 0, 0});
        for (std::size_t i = 1; i < at.size(); ++i) {
            rows.push_back({k, r.place, static_cast<int32_t>(i), r.lap_ms[i], at[i]});
        }
    }
    return rows;
}

double seconds_value(int64_t ms) {
    // The integer division cuts before the conversion: 31 259 ms becomes 3125 and then 31.25, not
    // 31.26.
    return static_cast<double>(ms / 10) / 100.0;
}

}  // namespace results
