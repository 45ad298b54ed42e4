#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "event/day_book.h"
#include "event/day_races.h"

struct sqlite3;

namespace event {

// The store's file in the protocols folder. One file for the folder: the days it holds are the
// days of its protocols, and a protocol's journal name is unique in it.
inline constexpr std::string_view store_file_name = "race-day.sqlite";
// The entries of a day, kept beside the store after every change: the store is rebuilt from
// these when it is lost or damaged, and an official can open them in a spreadsheet.
std::filesystem::path entries_export_path(const std::filesystem::path& folder, const Day& day);

// The day's entries, heat overrides and number of counted heats, and every race's penalties and
// whether it is left out, in an SQLite database: each change one transaction, so that a power
// cut leaves the change whole or not at all.
class DayStore {
  public:
    struct Opened {
        std::unique_ptr<DayStore> store;  // none when the folder takes no database
        std::string note;                 // what happened on the way: a rebuild, a failure
    };
    // Opens the folder's store; a damaged one is set aside (".damaged") and a new one made, the
    // entries read back from their exports.
    static Opened open(const std::filesystem::path& folder);
    ~DayStore();
    DayStore(const DayStore&) = delete;
    DayStore& operator=(const DayStore&) = delete;

    DayBook load(const Day& day);

    // Each returns false, with last_error() saying why, when the change did not reach the store;
    // then the store holds what it held before.
    bool replace_entries(const Day& day, const std::vector<Entry>& entries);
    bool replace_overrides(const Day& day, const std::vector<HeatOverride>& overrides);
    bool set_best_of(const Day& day, int32_t best_of);
    bool add_penalty(const std::string& journal_name, int32_t boat, const std::string& reason);
    bool remove_penalty(int64_t id);
    bool set_left_out(const std::string& journal_name, bool left_out);

    const std::string& last_error() const { return last_error_; }
    const std::filesystem::path& folder() const { return folder_; }

  private:
    DayStore(sqlite3* db, std::filesystem::path folder);
    bool run(const char* sql);
    template <typename Fill>
    bool in_transaction(Fill fill);
    bool fail(const std::string& what);

    sqlite3* db_;
    std::filesystem::path folder_;
    std::string last_error_;
};

}  // namespace event
