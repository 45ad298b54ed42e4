/*
 * Gathers in one pass what a season window shows: the settings in force, the race days on offer,
 * the standings and the notes. The job folder's races are read once and serve the default
 * settings, the offers and the day reading.
 */
#include "season/season_job.h"

#include <algorithm>

#include "season/season_days.h"
#include "season/season_sheet.h"

namespace season {

SeasonJobResult run_season_job(const SeasonJob& job) {
    SeasonJobResult out;
    const event::FolderRaces own = event::read_folder_races(job.folder);
    out.settings = job.kept ? *job.kept : default_season(job.year, own.races);
    out.offered = default_season(job.year, own.races).days;
    std::vector<std::string> folders = job.folders;
    // Folders of days already chosen join in even when the job does not list them, so their race
    // days are offered too.
    for (const SeasonDay& d : out.settings.days) {
        if (!d.folder.empty()) folders.push_back(d.folder);
    }
    std::sort(folders.begin(), folders.end());
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
    for (const std::string& f : folders) {
        for (SeasonDay d :
             default_season(job.year, event::read_folder_races(event::utf8_path(f)).races).days) {
            d.folder = f;
            out.offered.push_back(d);
        }
    }
    // Stable, so on a shared date the job folder's own day stays first and the others follow in
    // folder order.
    std::stable_sort(out.offered.begin(), out.offered.end(),
                     [](const SeasonDay& a, const SeasonDay& b) { return a.day < b.day; });
    SeasonRead read = read_season_days(job.folder, out.settings, &own);
    out.notes = std::move(read.notes);
    out.standings = season_standings(out.settings, read.sheets, job.decisions);
    if (job.write_sheets) {
        for (const std::string& f : write_season_sheets(job.folder, out.standings)) {
            out.notes.push_back(f);
        }
    }
    return out;
}

}  // namespace season
