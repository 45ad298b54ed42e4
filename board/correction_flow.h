#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "engine/corrections.h"

namespace board {

class BoardFace;

// Makes a correction as the official asked for it, on the UI thread: asks
// first where it would leave a lap shorter than the shortest lap, tells the
// board's followers which racers changed, and says every refusal through
// `tell` (a box, or the sheet's line). True when it was made.
bool make_correction(BoardFace& board, const engine::Correction& correction,
                     const std::function<void(const QString&)>& tell);
// Corrections made together, all or none (several crossings added at once).
bool make_corrections(BoardFace& board, const std::vector<engine::Correction>& corrections,
                      const std::function<void(const QString&)>& tell);

}  // namespace board
