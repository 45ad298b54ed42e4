#pragma once

#include <filesystem>
#include <string>

#include "event/day_sheet.h"

namespace event {

// The second sheet's name: the jury's notes.
inline constexpr const char* notes_sheet_name = "Примечания";

// A class's standings of the day as a spreadsheet file at the path: the first sheet the final's
// ranking above the groups', the sheet's columns, laps and seconds as real numbers so that a
// spreadsheet in any locale sums them, texts as texts; a second sheet "Примечания", when there is
// any, with what the page says below its tables: each penalty and its reason, the class's races
// that do not count and why, the journals not read. Returns the failure's words, or empty.
std::string write_class_xlsx(const std::filesystem::path& path, const DaySheet& sheet,
                             const ClassSheet& standings);

}  // namespace event
