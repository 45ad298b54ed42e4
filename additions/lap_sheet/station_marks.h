#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

#include "stations/merge.h"

namespace board {

// What the jury is shown of a merged boat's crossings: who saw each, where its stations'
// reports lie far apart, and the crossings the rule left uncounted.
struct StationMarks {
    // The mark of the counted crossing at a moment (the engine's clock), "" where every station
    // of the boat saw it at about one moment.
    std::function<QString(int32_t moment_ms)> mark_of;
    // "Не засчитано (большинство): 02:13,45 — только судья 2", one line each.
    QStringList uncounted;
};

// The reports of one crossing lie far apart from this much on: a tenth of a second is what
// a judge's thumb adds, half a second a second look.
inline constexpr int64_t wide_spread_ms = 300;

// `name` gives a station's name ("клавиатура", "судья 2", "декодер"); `race_start_ms` the start
// the uncounted crossings' times are told from.
StationMarks station_marks(const std::vector<stations::MergedCrossing>& crossings,
                           const std::function<QString(int32_t station)>& name,
                           stations::MergeRule rule, int32_t race_start_ms);

// "только судья 2", "клавиатура и судья 1, нет судьи 2", with the spread and double taps.
QString crossing_mark(const stations::MergedCrossing& crossing,
                      const std::function<QString(int32_t station)>& name);

}  // namespace board
