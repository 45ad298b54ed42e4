#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "season/season_standings.h"

namespace season {

// "Сезон Eco-expert 2026": the base of a class's season sheets.
std::string season_base_name(const std::string& class_token, int32_t year);

// The sheet's columns: Место, Участник, Клуб, then for each day the class raced, in date order,
// "dd-mm-yyyy, место" and "dd-mm-yyyy, очки", then Очки.
std::vector<std::string> season_columns(const SeasonSettings& settings, const ClassStandings& c);

// A class's season as a table like the day's: UTF-8 with a byte-order mark, comma-separated, CR
// LF after each row, places and points as plain integers, a day not raced empty, an unranked
// competitor without a place, and no text a spreadsheet would run as a formula.
std::string season_csv(const SeasonSettings& settings, const ClassStandings& c);

// The same as one self-contained UTF-8 HTML page, well-formed XML: the rule, each day's place
// and points, the days not counted struck through.
std::string season_page(const SeasonSettings& settings, const ClassStandings& c);

// The same as a workbook at the path, the same bytes for the same season. Returns the failure's
// words, or empty.
std::string write_season_xlsx(const std::filesystem::path& path, const SeasonSettings& settings,
                              const ClassStandings& c);

// Writes every class's page, workbook and table of the season into the folder, each through a
// file beside it that takes its place once whole. Returns what could not be written.
std::vector<std::string> write_season_sheets(const std::filesystem::path& folder,
                                             const SeasonStandings& standings);

}  // namespace season
