#pragma once

#include <filesystem>
#include <string>

#include "event/day_sheet.h"

namespace event {

// A class's standings of the day as a spreadsheet file at the path: one sheet, the final's
// ranking above the groups', the sheet's columns, laps and seconds as real numbers so that a
// spreadsheet in any locale sums them, texts as texts. Returns the failure's words, or empty.
std::string write_class_xlsx(const std::filesystem::path& path, const DaySheet& sheet,
                             const ClassSheet& standings);

}  // namespace event
