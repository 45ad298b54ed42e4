#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "engine/corrections.h"

namespace board {

// What the official is told when a correction is refused, naming the boat it
// concerns; empty when it was made.
QString refusal_text(const engine::Correction& correction, const engine::CorrectionReport& report);

// The question asked before a correction that would leave a lap shorter than
// the race's shortest lap: the first such lap the correction makes, or nothing.
std::optional<QString> short_lap_question(const engine::CorrectionPreview& preview,
                                          int32_t min_lap_ms);

}  // namespace board
