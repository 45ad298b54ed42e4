/*
 * Turns a copied racer record, the correction history and a few race facts into the text rows of a
 * lap sheet. It only reads its arguments, so the caller can compare a new result with the last one
 * to find the rows that changed.
 */
#include "additions/lap_sheet/lap_sheet_rows.h"

#include <QStringList>

#include "board/race_time_text.h"

namespace board {

std::vector<SheetRow> sheet_rows(const engine::TRacer& r, const engine::CorrectionHistory& history,
                                 const SheetFacts& f) {
    using engine::CorrectionKind;
    std::vector<SheetRow> rows;
    rows.reserve(static_cast<std::size_t>(r.laps));
    const auto after_start = [&f](int32_t ms) { return platform::ms_since(f.race_start_ms, ms); };
    for (int32_t n = 1; n <= r.laps; ++n) {
        SheetRow row;
        row.lap = n;
        row.pass_ms = r.pass_ms[n];
        const int32_t at = after_start(r.pass_ms[n]);
        row.race_time = race_time_text(at);
        row.lap_time = race_time_text(r.lap_ms[n]);
        QStringList marks;
        if (n == r.best_lap_no) marks << QStringLiteral("лучший");
        if (r.lap_ms[n] < f.min_lap_ms) marks << QStringLiteral("короче минимального");
        // Only the last lap of a closed racer can be the finish, and only if it came at or after
        // the stop. Both times are counted from the start.
        if (r.closed && n == r.laps && r.last_pass_ms == r.pass_ms[n] && f.stop_ms &&
            at >= after_start(*f.stop_ms)) {
            marks << QStringLiteral("финиш");
        }
        // The newest correction in effect that put this crossing here says how it came.
        for (std::size_t i = history.done; i-- > 0;) {
            const engine::CorrectionStep& s = history.steps[i];
            // Matched by moment, because a lap's number shifts when crossings before it are added
            // or removed.
            if (s.crossing.pass_ms != r.pass_ms[n]) continue;
            if (s.kind == CorrectionKind::add_at && s.racer == f.racer) {
                marks << QStringLiteral("добавлен");
                break;
            }
            const bool move =
                s.kind == CorrectionKind::move_last || s.kind == CorrectionKind::move_at;
            if (move && s.to_racer == f.racer) {
                marks << QStringLiteral("передан от гонщика %1").arg(s.racer);
                break;
            }
            // A newer step on this racer's crossing, such as a removal, hides older ones from the
            // marks.
            if (s.racer == f.racer || s.to_racer == f.racer) break;
        }
        const int32_t from = at - r.lap_ms[n];
        for (const Interruption& gap : f.interruptions) {
            // The gap must lie wholly inside the lap. A 90,000 ms lap ending at 270,000 began at
            // 180,000, so a gap from 190,000 to 265,500 marks it.
            if (from <= gap.from_ms && at >= gap.to_ms) {
                marks << QStringLiteral("через перерыв");
                break;
            }
        }
        row.marks = marks.join(QStringLiteral(", "));
        rows.push_back(row);
    }
    return rows;
}

QString interruption_text(const std::vector<Interruption>& interruptions) {
    QStringList lines;
    for (const Interruption& gap : interruptions) {
        lines << QStringLiteral("Перерыв в работе программы: %1 – %2")
                     .arg(race_time_text(gap.from_ms), race_time_text(gap.to_ms));
    }
    return lines.join(QLatin1Char('\n'));
}

}  // namespace board
