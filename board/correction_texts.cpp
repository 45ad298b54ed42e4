/*
 * Words the answers to a correction: the sentence for a refusal, and the question about a lap that
 * would fall under the minimum. A refusal starts with an opening chosen by the correction's kind,
 * to which the report's result adds the reason. The question comes from comparing the racers' laps
 * before and after a previewed correction. Nothing here changes the race or shows a window; the
 * callers get the text back.
 */
#include "board/correction_texts.h"

#include "board/race_time_text.h"

namespace board {
namespace {

using engine::CorrectionKind;
using engine::CorrectionResult;

// The genitive, so that it fits after "Круг", "Исправление" and "у" alike; where a sentence needs
// the nominative, it is spelled out there.
QString racer_of(int32_t k) {
    return QStringLiteral("гонщика %1").arg(k);
}

// Whether the record already had this lap, ending at the same crossing: a
// short lap left as it was is not the correction's doing.
bool had_lap(const engine::TRacer& r, int32_t pass_ms, int32_t lap_ms) {
    // Laps count from 1. Both times must match: when a crossing added at 55000 splits a 30000 ms
    // lap ending at 60000, the second part still ends at 60000 but lasts 5000, so it counts as a
    // new lap.
    for (int32_t n = 1; n <= r.laps; ++n) {
        if (r.pass_ms[n] == pass_ms && r.lap_ms[n] == lap_ms) return true;
    }
    return false;
}

QString refused_what(CorrectionKind kind, int32_t k) {
    switch (kind) {
        case CorrectionKind::add_at:
            return QStringLiteral("Круг %1 не добавлен").arg(racer_of(k));
        case CorrectionKind::undo:
            return QStringLiteral("Исправление %1 не отменено").arg(racer_of(k));
        case CorrectionKind::redo:
            return QStringLiteral("Исправление %1 не повторено").arg(racer_of(k));
        default:
            return QStringLiteral("Исправление %1 не выполнено").arg(racer_of(k));
    }
}

}  // namespace

QString refusal_text(const engine::Correction& c, const engine::CorrectionReport& report) {
    const bool history = c.kind == CorrectionKind::undo || c.kind == CorrectionKind::redo;
    // An undo or redo takes its racer from the step in the report, any other kind from the
    // correction itself.
    const int32_t k = history ? report.step.racer : c.racer;
    const QString what = refused_what(c.kind, k);
    // A report that names no other racer (0) leaves the reason speaking of the same racer as the
    // opening.
    const QString other = racer_of(report.other_racer != 0 ? report.other_racer : k);
    switch (report.result) {
        case CorrectionResult::applied:
            return {};
        case CorrectionResult::not_taken:
            return what + QStringLiteral(": гонка сейчас не принимает исправлений.");
        case CorrectionResult::crossed_meanwhile:
            return what + QStringLiteral(
                              ": пока вы выбирали, он пересёк линию и его круги изменились. "
                              "Проверьте их ещё раз.");
        case CorrectionResult::no_crossing:
            return what + QStringLiteral(": такого пересечения у него нет.");
        case CorrectionResult::too_many_laps:
            return what + QStringLiteral(": у %1 уже 120 кругов.").arg(other);
        case CorrectionResult::after_closing:
            return what + QStringLiteral(": время позже финишного пересечения %1.").arg(other);
        case CorrectionResult::before_start:
            return what + QStringLiteral(": время должно быть позже старта.");
        case CorrectionResult::after_now:
            return what + QStringLiteral(": время позже, чем сейчас на часах гонки.");
        case CorrectionResult::same_moment:
            return what + QStringLiteral(
                              ": в эту сотую секунды уже пересёк линию %1 — два пересечения "
                              "в один момент не различить.")
                              .arg(report.other_racer == k
                                       ? QStringLiteral("он сам")
                                       : QStringLiteral("гонщик %1").arg(report.other_racer));
        // With an empty history there is no step to name a racer from, so this text and the next
        // leave out the usual opening.
        case CorrectionResult::nothing_to_undo:
            return QStringLiteral("Нечего отменять: исправлений гонки больше нет.");
        case CorrectionResult::nothing_to_redo:
            return QStringLiteral("Нечего повторять: отменённых исправлений нет.");
        case CorrectionResult::records_refuse:
            return what + QStringLiteral(
                              ": круги %1 с тех пор изменились — у него финиш раньше "
                              "этого пересечения или уже 120 кругов.")
                              .arg(other);
    }
    // A result without a case above gets the opening alone, closed with a full stop.
    return what + QLatin1Char('.');
}

std::optional<QString> short_lap_question(const engine::CorrectionPreview& p, int32_t min_lap_ms) {
    // A minimum of 0 or less turns the question off.
    if (!p.report.applied() || min_lap_ms <= 0) return std::nullopt;
    for (const int32_t k : {p.report.step.racer, p.report.step.to_racer}) {
        // Passes over a to_racer of 0 and keeps k within the slots before it indexes the before
        // and after records.
        if (k < 1 || k > engine::racer_slots) continue;
        const engine::TRacer& after = p.after[k];
        for (int32_t n = 1; n <= after.laps; ++n) {
            // A lap exactly as long as the minimum passes. With a minimum of 20000, splitting a
            // 30000 ms lap 4 into 18000 and 12000 asks about lap 4 only, since the first new short
            // lap ends the search.
            if (after.lap_ms[n] >= min_lap_ms) continue;
            if (had_lap(p.before[k], after.pass_ms[n], after.lap_ms[n])) continue;
            // The arg overload for several strings fills all the places in one pass, so the lap
            // number is made a string first.
            return QStringLiteral("Круг %1 %2 станет %3 — короче минимального (%4). Выполнить?")
                .arg(QString::number(n), racer_of(k), seconds_text(after.lap_ms[n]),
                     seconds_text(min_lap_ms));
        }
    }
    return std::nullopt;
}

}  // namespace board
