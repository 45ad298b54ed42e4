#pragma once

#include <string>

#include "event/day_sheet.h"

namespace event {

// One ranking as a table: UTF-8 with a byte-order mark, comma-separated, CR LF after each row,
// the sheet's columns, one row per competitor in their order, decimals with a point, a heat
// not raced empty, and no text a spreadsheet would run as a formula.
std::string ranking_csv(const Ranking& ranking);

}  // namespace event
