#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "event/day_book.h"
#include "event/day_races.h"
#include "event/judge_setup.h"

struct sqlite3;

namespace event {

// The store's file in the protocols folder. One file for the folder: the days it holds are the
// days of its protocols, and a protocol's journal name is unique in it.
inline constexpr std::string_view store_file_name = "race-day.sqlite";
// The entries of a day, kept beside the store after every change: the store is rebuilt from
// these when it is lost or damaged, and an official can open them in a spreadsheet.
std::filesystem::path entries_export_path(const std::filesystem::path& folder, const Day& day);
// The number of entries in that file, when it is there and reads as a list.
std::optional<std::size_t> exported_entries(const std::filesystem::path& folder, const Day& day);

// Whether the official agreed that the day's list may become shorter than its file beside.
enum class FewerEntries { refuse, agreed };

// The day's entries, heat overrides, number of counted heats and judges' set-up, and every
// race's penalties and whether it is left out, in an SQLite database: each change one transaction,
// so that a power cut leaves the change whole or not at all.
class DayStore {
  public:
    struct Opened {
        std::unique_ptr<DayStore> store;  // none when the folder takes no database
        std::string note;                 // what happened on the way: a rebuild, a failure
    };
    // Opens the folder's store. A file that is not a store of this program (damaged, empty,
    // another schema or version, no regular file) is set aside as "race-day.sqlite.bad-N", never
    // over an earlier one, and a new store is made whole beside and put in its place, the
    // entries read back from their exports. A store busy or out of reach is left as it is.
    static Opened open(const std::filesystem::path& folder);
    ~DayStore();
    DayStore(const DayStore&) = delete;
    DayStore& operator=(const DayStore&) = delete;

    DayBook load(const Day& day);

    // Each returns false, with last_error() saying why, when the change did not reach the store;
    // then the store holds what it held before.
    // A list shorter than the day's file beside the store is refused, with nothing changed and
    // fewer_refused() true, unless `fewer` says the official agreed.
    bool replace_entries(const Day& day, const std::vector<Entry>& entries,
                         FewerEntries fewer = FewerEntries::refuse);
    bool replace_overrides(const Day& day, const std::vector<HeatOverride>& overrides);
    bool set_best_of(const Day& day, int32_t best_of);
    bool add_penalty(const std::string& journal_name, int32_t boat, const std::string& reason);
    bool remove_penalty(int64_t id);
    bool set_left_out(const std::string& journal_name, bool left_out);

    // The judges' set-up of the day; nullopt when none was saved for it (or it could not be
    // read: then last_error() says why).
    std::optional<JudgeSetup> load_judges(const Day& day);
    // Replaces the day's set-up whole; a set-up judge_setup_fault refuses is not kept.
    bool save_judges(const Day& day, const JudgeSetup& setup);

    const std::string& last_error() const { return last_error_; }
    // The SQLite code the last failed change returned; SQLITE_OK (0) when it failed for another
    // reason or did not fail.
    int last_code() const { return last_code_; }
    // The last replace_entries was refused only for shortening the file beside: a question for
    // the official, then the call again with FewerEntries::agreed.
    bool fewer_refused() const { return fewer_refused_; }
    const std::filesystem::path& folder() const { return folder_; }

  private:
    DayStore(sqlite3* db, std::filesystem::path folder, int version);
    template <typename Fill>
    bool in_transaction(Fill fill);
    bool fail(int rc);

    sqlite3* db_;
    std::filesystem::path folder_;
    std::string last_error_;
    int last_code_ = 0;
    bool fewer_refused_ = false;
    int version_;  // 1 only for a store that could not be migrated, being read-only
};

}  // namespace event
