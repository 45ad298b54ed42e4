#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "season/season_standings.h"

namespace season {

// What the season's window asks of its worker: everything that reads journals.
struct SeasonJob {
    std::filesystem::path folder;  // the protocols folder
    int32_t year = 0;
    std::optional<SeasonSettings> kept;  // the official's settings; none: the folder's default
    std::vector<std::string> folders;    // other folders whose race days may join the season
    std::vector<Decision> decisions;
    bool write_sheets = false;
};

struct SeasonJobResult {
    SeasonSettings settings;         // the kept ones, or the default
    std::vector<SeasonDay> offered;  // every race day of the year in the folders, in date order
    SeasonStandings standings;
    std::vector<std::string> notes;  // journals not read, sheets not written
};

// Runs on a worker thread: reads no store of the season, writes only the season's sheets.
SeasonJobResult run_season_job(const SeasonJob& job);

}  // namespace season
