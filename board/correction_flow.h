#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "engine/corrections.h"

namespace board {

class BoardFace;

// The text a refusal is told in; where a caller has none, `refusal_text`.
using RefusalText =
    std::function<QString(const engine::Correction&, const engine::CorrectionReport&)>;

// Makes a correction as the official asked for it, on the UI thread: asks
// first where it would leave a lap shorter than the shortest lap, tells the
// board's followers which racers changed, and says every refusal through
// `tell` (a box, or the sheet's line), worded by `refusal`. True when it was
// made. Every correction the board offers (its racer menu, the lap sheets,
// the undo keys) comes here, so each rule added here holds for all of them.
bool make_correction(BoardFace& board, const engine::Correction& correction,
                     const std::function<void(const QString&)>& tell,
                     const RefusalText& refusal = {});
// Corrections made together, all or none (several crossings added at once).
bool make_corrections(BoardFace& board, const std::vector<engine::Correction>& corrections,
                      const std::function<void(const QString&)>& tell,
                      const RefusalText& refusal = {});

}  // namespace board
