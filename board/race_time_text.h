#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace board {

// A race time as the lap sheet shows it: "mm:ss,cc" from the start, the
// hundredths cut as the board cuts them; minutes go past 99 as they must.
QString race_time_text(int32_t after_start_ms);
// A duration in seconds as a warning says it: "0,37 с", "5 с", "5,5 с".
QString seconds_text(int32_t ms);

// A race time typed into the sheet: "mm:ss" or "mm:ss,cc" (a point does for
// the comma), minutes of one to three digits, seconds of two.
struct TypedTime {
    std::optional<int32_t> after_start_ms;
    QString error;  // what is wrong, for the sheet to say, when nothing was understood
};
TypedTime parse_race_time(const QString& text);

// Several race times typed at once, apart by ";" or spaces: all of them, or the first
// error (an empty `after_start_ms`).
struct TypedTimes {
    std::vector<int32_t> after_start_ms;
    QString error;
};
TypedTimes parse_race_times(const QString& text);

}  // namespace board
