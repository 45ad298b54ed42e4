#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "event/day_races.h"
#include "event/day_sheet.h"
#include "season/season_standings.h"
#include "season/season_store.h"

namespace season {

struct SeasonRead {
    std::vector<event::DaySheet> sheets;  // one per settings.days
    std::vector<std::string> notes;       // journals that could not be read, stores refused
};

// Each day of the season from its folder's journals and race-day store (each folder read once;
// `own` are the season folder's races when they have been read already). A folder without a
// race-day store gets none.
SeasonRead read_season_days(const std::filesystem::path& folder, const SeasonSettings& settings,
                            const event::FolderRaces* own = nullptr);

// Why the folder's race-day store would not be read as it is (damaged, no database), checked
// without the store's own rebuild, which would change the folder; empty when it is fine or none.
std::string day_store_fault(const std::filesystem::path& folder);

// The season of a year as the store holds it, or the default one of the folder's races.
SeasonSettings season_settings(SeasonStore* store, int32_t year,
                               const std::vector<event::ConfirmedRace>& races);

// The whole computation: the folder's settings for the year, its days read, ranked.
SeasonStandings folder_season(const std::filesystem::path& folder, SeasonStore* store, int32_t year,
                              const event::FolderRaces& own,
                              std::vector<std::string>* notes = nullptr);

}  // namespace season
