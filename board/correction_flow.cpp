#include "board/correction_flow.h"

#include "board/Unit1.h"
#include "board/correction_texts.h"
#include "platform/qt/shell.h"

namespace board {

bool make_correction(TForm1& board, const engine::Correction& c,
                     const std::function<void(const QString&)>& tell) {
    return make_corrections(board, {c}, tell);
}

bool make_corrections(TForm1& board, const std::vector<engine::Correction>& cs,
                      const std::function<void(const QString&)>& tell) {
    if (cs.empty()) return false;
    const engine::Correction& c = cs.front();  // the one a refusal names
    const engine::CorrectionPreview preview = engine::preview_corrections(board.race, cs);
    if (!preview.report.applied()) {
        tell(refusal_text(c, preview.report));
        return false;
    }
    if (const auto question = short_lap_question(preview, board.race.min_lap_ms.load())) {
        if (!platform::ask_yes_no(*question)) return false;
    }
    // Judged again as it is made: a crossing that came during the question
    // refuses a correction of what the official saw.
    const engine::CorrectionReport report = engine::try_corrections(board.race, cs);
    if (!report.applied()) {
        tell(refusal_text(c, report));
        return false;
    }
    board.race_events.tell({RaceEventKind::corrected, report.step.racer});
    if (report.step.to_racer != 0) {
        board.race_events.tell({RaceEventKind::corrected, report.step.to_racer});
    }
    return true;
}

}  // namespace board
