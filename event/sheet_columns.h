#pragma once

#include <string>
#include <vector>

namespace event {

// The day's sheet's column names, for the table, the spreadsheet, the page and their tests:
// "Место", "Участник", "Клуб", "Группа", "Номер", then for each heat K raced "Заезд K, круги" and
// "Заезд K, секунды", then "Штраф, круги", "Круги" (the total counted), "Секунды" (their seconds).
std::vector<std::string> sheet_columns(const std::vector<int32_t>& heats);

inline constexpr std::size_t leading_columns = 5;   // before the heats
inline constexpr std::size_t trailing_columns = 3;  // after them

}  // namespace event
