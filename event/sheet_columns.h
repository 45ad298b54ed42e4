#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "event/day_sheet.h"

namespace event {

// What a cell holds, which tells each writer how to put it.
enum class CellKind {
    entered,  // a text someone typed (a name, a club): guarded in the table, one line in the window
    text,     // a text of the program's own
    count,    // a whole number
    seconds,  // seconds to the hundredth
};

struct SheetCell {
    CellKind kind = CellKind::text;
    std::string text;      // as the table and the page write it; empty for a heat not raced
    double number = 0;     // count and seconds: the spreadsheet's number, none where text is empty
    std::string marks;     // after the text on the page and in the window: " −N" penalties, "*"
    bool counted = false;  // a counted heat's cell, shown bold and underlined
};

struct SheetColumn {
    std::string heading;
    int32_t heat = 0;  // the heat whose cell this is; 0 for the row's own columns
    std::function<SheetCell(const SheetRow&)> cell;
};

// The day's sheet's columns, the one list the table, the spreadsheet, the page and the window
// read: "Место", "Участник", "Клуб", "Группа", "Номер", then for each heat K raced "Заезд K,
// круги" and "Заезд K, секунды", then "Штраф, круги", "Круги" (the total counted), "Секунды"
// (their seconds).
std::vector<SheetColumn> sheet_table(const std::vector<int32_t>& heats);

// Their headings alone.
std::vector<std::string> sheet_columns(const std::vector<int32_t>& heats);

inline constexpr std::size_t leading_columns = 5;   // before the heats
inline constexpr std::size_t trailing_columns = 3;  // after them

}  // namespace event
