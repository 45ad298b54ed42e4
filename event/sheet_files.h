#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "event/day_sheet.h"

namespace event {

// "Итоги Eco-expert 17-05-2026.html", ".xlsx", and the CSV of the groups' ranking; the final's
// CSV is "Итоги Eco-expert Final 17-05-2026.csv".
std::string sheet_base_name(const std::string& class_token, const Day& day);
std::string final_csv_name(const std::string& class_token, const Day& day);

// Writes every class's page, spreadsheet and tables of the day into the folder, each through a
// file beside it that takes its place once whole. Returns what could not be written.
std::vector<std::string> write_day_sheet(const std::filesystem::path& folder,
                                         const DaySheet& sheet);

}  // namespace event
