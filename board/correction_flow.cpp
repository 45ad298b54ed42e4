/*
 * Carries a correction from the official's request to the race record. A dry run through
 * preview_corrections comes first, then a yes/no question where a lap would come out too short,
 * then the real attempt through try_corrections. A refusal at either attempt goes to `tell` and
 * ends the flow, and a No ends it without a message.
 */
#include "board/correction_flow.h"

#include "board/board_face.h"
#include "board/correction_texts.h"
#include "board/race_events.h"
#include "platform/qt/shell.h"

namespace board {

bool make_correction(BoardFace& board, const engine::Correction& c,
                     const std::function<void(const QString&)>& tell, const RefusalText& refusal) {
    return make_corrections(board, {c}, tell, refusal);
}

bool make_corrections(BoardFace& board, const std::vector<engine::Correction>& cs,
                      const std::function<void(const QString&)>& tell, const RefusalText& refusal) {
    if (cs.empty()) return false;
    const engine::Correction& c = cs.front();  // the one a refusal names
    // Calling an empty std::function throws, so a caller without a wording of its own gets
    // refusal_text here.
    const RefusalText word = refusal ? refusal : RefusalText(refusal_text);
    const engine::CorrectionPreview preview = engine::preview_corrections(board.race_data(), cs);
    if (!preview.report.applied()) {
        tell(word(c, preview.report));
        return false;
    }
    if (const auto question = short_lap_question(preview, board.race_data().min_lap_ms.load())) {
        if (!platform::ask_yes_no(*question)) return false;
    }
    // Judged again as it is made: a crossing that came during the question
    // refuses a correction of what the official saw.
    const engine::CorrectionReport report = engine::try_corrections(board.race_data(), cs);
    if (!report.applied()) {
        tell(word(c, report));
        return false;
    }
    board.events().tell({RaceEventKind::corrected, report.step.racer});
    // Zero means there is no second racer to announce.
    if (report.step.to_racer != 0) {
        board.events().tell({RaceEventKind::corrected, report.step.to_racer});
    }
    return true;
}

}  // namespace board
