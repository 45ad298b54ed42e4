#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "event/day_sheet.h"

namespace board {

// The sheet's files of the day that the sheet no longer has: a class whose every race of the day
// is left out or replaced has no page, workbook or tables, a class without a final no final's
// table. Only files the program wrote count: the day has a confirmed race of the class in the
// folder (whose confirmation wrote them), and each file begins as the sheet's writers begin it.
std::vector<std::filesystem::path> stale_sheet_files(const std::filesystem::path& folder,
                                                     const event::DaySheet& sheet);

// Whether the file at the path begins as the sheet's writer of that kind begins a file of that
// class and day; false for anything else or unreadable.
bool written_by_sheet(const std::filesystem::path& path, const std::string& class_token,
                      const event::Day& day);

// Removes the stale files; returns the failures' words.
std::vector<std::string> remove_stale_sheets(const std::filesystem::path& folder,
                                             const event::DaySheet& sheet);

}  // namespace board
