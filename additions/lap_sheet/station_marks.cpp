/*
 * Words a boat's merged crossings as short Russian remarks for the jury. station_marks walks the
 * crossings once and has crossing_mark describe each: a counted one goes into a map under its
 * moment, an uncounted one becomes a finished line. The returned mark_of shares ownership of that
 * map, so it still answers after the crossings it was built from are gone.
 */
#include "additions/lap_sheet/station_marks.h"

#include <algorithm>
#include <map>
#include <memory>

#include "board/race_time_text.h"
#include "platform/core/clock.h"
#include "stations/station_report.h"

namespace board {
namespace {

// "судья 1", "судья 1 и судья 2", "клавиатура, судья 1 и судья 2".
QString joined(const std::vector<int32_t>& ids, const std::function<QString(int32_t)>& name) {
    QStringList names;
    for (const int32_t id : ids) names << name(id);
    // value(0) gives an empty string for an empty list, so no ids yield no text instead of an
    // access out of range.
    if (names.size() <= 1) return names.value(0);
    const QString last = names.takeLast();
    return names.join(QStringLiteral(", ")) + QStringLiteral(" и ") + last;
}

// "судьи 2": the genitive of a station's name after "нет", as far as the names go.
QString without(const QString& name) {
    if (name.startsWith(QStringLiteral("судья"))) {
        // Only the first five letters are replaced, so "судья 2" becomes "судьи 2". A name that
        // fits none of the cases is returned undeclined.
        return QStringLiteral("судьи") + name.mid(5);
    }
    if (name == QStringLiteral("клавиатура")) return QStringLiteral("клавиатуры");
    if (name == QStringLiteral("декодер")) return QStringLiteral("декодера");
    return name;
}

}  // namespace

QString crossing_mark(const stations::MergedCrossing& c,
                      const std::function<QString(int32_t)>& name) {
    // A crossing counted before the boat's stations came speaks of no station.
    std::vector<int32_t> seen;
    for (const int32_t id : c.seen_by) {
        if (id != stations::counted_before_station) seen.push_back(id);
    }
    QStringList parts;
    if (!c.missed_by.empty() && !seen.empty()) {
        // "только" needs one real station and no placeholder beside it: seen by 2 and missed by 1
        // gives "только судья 2", while seen by 1 and 2 and missed by 3 gives "судья 1 и судья 2,
        // нет судьи 3".
        QString who = seen.size() == 1 && c.seen_by.size() == 1
                          ? QStringLiteral("только ") + name(seen.front())
                          : joined(seen, name);
        if (seen.size() > 1 || c.seen_by.size() > 1) {
            QStringList missing;
            for (const int32_t id : c.missed_by) missing << without(name(id));
            who += QStringLiteral(", нет ") + missing.join(QStringLiteral(", "));
        }
        parts << who;
    }
    if (c.spread_ms >= wide_spread_ms) {
        parts << QStringLiteral("разброс ") + seconds_text(static_cast<int32_t>(c.spread_ms));
    }
    for (const int32_t id : c.double_taps) {
        parts << QStringLiteral("двойное нажатие: %1").arg(name(id));
    }
    return parts.join(QStringLiteral("; "));
}

StationMarks station_marks(const std::vector<stations::MergedCrossing>& crossings,
                           const std::function<QString(int32_t)>& name, stations::MergeRule rule,
                           int32_t race_start_ms) {
    auto by_moment = std::make_shared<std::map<int32_t, QString>>();
    StationMarks marks;
    for (const stations::MergedCrossing& c : crossings) {
        const auto moment = static_cast<int32_t>(c.moment_ms);
        const QString mark = crossing_mark(c, name);
        if (c.counted) {
            // Of two marks at one moment the later replaces the earlier. An empty mark is not
            // stored, so it replaces nothing, and mark_of answers "" for it.
            if (!mark.isEmpty()) (*by_moment)[moment] = mark;
            continue;
        }
        const QString rule_name = rule == stations::MergeRule::majority
                                      ? QStringLiteral("большинство")
                                      : QStringLiteral("любой");
        // The dash needs words after it: when crossing_mark has nothing to say, the stations that
        // saw the crossing are listed instead.
        marks.uncounted << QStringLiteral("Не засчитано (%1): %2 — %3")
                               .arg(rule_name,
                                    race_time_text(platform::ms_since(race_start_ms, moment)),
                                    mark.isEmpty() ? joined(c.seen_by, name) : mark);
    }
    marks.mark_of = [by_moment](int32_t moment_ms) {
        const auto found = by_moment->find(moment_ms);
        return found == by_moment->end() ? QString() : found->second;
    };
    return marks;
}

}  // namespace board
