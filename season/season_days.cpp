/*
 * Turns a season's list of days into standings by way of each folder's race journals and SQLite
 * race-day store. folder_season picks the settings, has read_season_days build one sheet per day,
 * and ranks the sheets with the stored decisions. A store file must get past day_store_fault
 * before DayStore::open sees it; a refused one adds a note and its days go on with an empty book.
 */
#include "season/season_days.h"

#include <sqlite3.h>

#include <map>
#include <system_error>

#include "event/day_store.h"

namespace season {
namespace {

using event::path_utf8;
using event::utf8_path;

struct FolderData {
    event::FolderRaces races;
    std::unique_ptr<event::DayStore> store;
};

bool has_day_store(const std::filesystem::path& folder) {
    std::error_code error;
    return std::filesystem::exists(folder / event::utf8_path(event::store_file_name), error);
}

}  // namespace

std::string day_store_fault(const std::filesystem::path& folder) {
    const std::filesystem::path path = folder / utf8_path(event::store_file_name);
    std::error_code error;
    if (!std::filesystem::exists(path, error)) return {};
    sqlite3* db = nullptr;
    std::string check;
    // The read-only flag also keeps SQLite from creating the file, which may have gone since the
    // check above.
    int rc = sqlite3_open_v2(path_utf8(path).c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(db, 500);
        sqlite3_stmt* s = nullptr;
        rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &s, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_step(s);
        // quick_check answers with a single row "ok", or with rows that describe faults, so the
        // first row decides. The text belongs to the statement and must be copied before the
        // finalize.
        if (rc == SQLITE_ROW && sqlite3_column_text(s, 0) != nullptr) {
            check = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        }
        sqlite3_finalize(s);
    }
    // Reached after a failed open too, since SQLite usually hands back a handle that has to be
    // closed even then; closing null does nothing.
    sqlite3_close(db);
    if (check == "ok") return {};
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
        return "База итогов дня " + path_utf8(path) + " занята другой программой.";
    }
    return "База итогов дня " + path_utf8(path) + " повреждена или не является базой SQLite.";
}

SeasonRead read_season_days(const std::filesystem::path& folder, const SeasonSettings& settings,
                            const event::FolderRaces* own) {
    SeasonRead out;
    std::map<std::string, FolderData> folders;
    for (const SeasonDay& d : settings.days) {
        // Keyed by the folder's text, so two days held in one folder share its races and open
        // store, and its notes come out once.
        auto [at, fresh] = folders.try_emplace(d.folder);
        FolderData& data = at->second;
        if (fresh) {
            const std::filesystem::path where =
                d.folder.empty() ? folder : event::utf8_path(d.folder);
            std::error_code error;
            if (!d.folder.empty() && !std::filesystem::is_directory(where, error)) {
                out.notes.push_back("Папка дня " + event::day_text(d.day) +
                                    " не найдена: " + d.folder);
            }
            data.races =
                d.folder.empty() && own != nullptr ? *own : event::read_folder_races(where);
            for (const event::RaceNote& n : data.races.notes) {
                out.notes.push_back(n.journal_name + ": " + n.text);
            }
            if (std::string fault = day_store_fault(where); !fault.empty()) {
                out.notes.push_back(fault);
            } else if (has_day_store(where)) {
                event::DayStore::Opened opened = event::DayStore::open(where);
                data.store = std::move(opened.store);
                if (!opened.note.empty()) out.notes.push_back(opened.note);
            }
        }
        // Runs even for a missing folder: season_standings matches sheets to days by index, so a
        // skipped sheet would shift the later days.
        const event::DayBook book = data.store ? data.store->load(d.day) : event::DayBook{};
        out.sheets.push_back(event::day_sheet(d.day, data.races.races, data.races.notes, book));
    }
    return out;
}

SeasonSettings season_settings(SeasonStore* store, int32_t year,
                               const std::vector<event::ConfirmedRace>& races) {
    if (store != nullptr) {
        if (std::optional<SeasonSettings> kept = store->settings(year)) return *kept;
    }
    return default_season(year, races);
}

SeasonStandings folder_season(const std::filesystem::path& folder, SeasonStore* store, int32_t year,
                              const event::FolderRaces& own, std::vector<std::string>* notes) {
    const SeasonSettings settings = season_settings(store, year, own.races);
    SeasonRead read = read_season_days(folder, settings, &own);
    // Only the notes are moved out; the sheets in read are still needed for the ranking below.
    if (notes != nullptr) *notes = std::move(read.notes);
    const std::vector<Decision> decisions = store ? store->decisions() : std::vector<Decision>{};
    return season_standings(settings, read.sheets, decisions);
}

}  // namespace season
