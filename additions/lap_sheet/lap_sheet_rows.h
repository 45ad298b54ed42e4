#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/correction_history.h"
#include "engine/race_data.h"

namespace board {

using engine::Interruption;

// One line of a racer's lap sheet.
struct SheetRow {
    int32_t lap = 0;
    int32_t pass_ms = 0;  // the crossing's moment, to name it to a correction
    QString race_time;    // from the start, "mm:ss,cc"
    QString lap_time;
    QString
        marks;  // "лучший", "короче минимального", "финиш", "добавлен", "передан", "через перерыв"
    bool operator==(const SheetRow&) const = default;
};

struct SheetFacts {
    int32_t racer = 0;
    int32_t race_start_ms = 0;
    int32_t min_lap_ms = 0;
    std::optional<int32_t>
        stop_ms;  // once stopped or finished: closing crossings are at or after it
    std::vector<Interruption> interruptions;
};

// The racer's counted crossings in order, marked for the best lap, a lap
// shorter than the shortest lap, the closing crossing, a crossing added or
// given by a correction still in effect, and a lap that spans an interruption.
std::vector<SheetRow> sheet_rows(const engine::TRacer& r, const engine::CorrectionHistory& history,
                                 const SheetFacts& facts);

// "Перерыв в работе программы: 03:10,00 – 04:25,50" lines, one for each interruption.
QString interruption_text(const std::vector<Interruption>& interruptions);

}  // namespace board
