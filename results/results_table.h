#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "protocol/protocol_text.h"

namespace results {

// One row of the race's table: a racer's lap, or the racer alone when it has no laps.
struct TableRow {
    int32_t racer = 0;
    int32_t place = 0;
    int32_t lap = 0;  // 0: no laps, and no times
    int64_t lap_ms = 0;
    int64_t from_start_ms = 0;
};

// The columns' headings, in order.
const std::vector<std::string>& table_headings();
// One row per racer and lap in racer-number order.
std::vector<TableRow> table_rows(const protocol::ProtocolInput& input);
// Seconds to the hundredth, truncated as the time texts are: 31 257 ms gives 31.25.
double seconds_value(int64_t ms);

}  // namespace results
