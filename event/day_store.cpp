#include "event/day_store.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <system_error>

#include "event/atomic_file.h"
#include "event/bounded_file.h"
#include "event/entries_csv.h"
#include "event/judge_fault.h"
#include "event/store_fault.h"
#include "platform/core/durable_file.h"

namespace event {
namespace {

constexpr int schema_version = 2;
constexpr int busy_wait_ms = 500;

// The tables of version 1, as its stores were made.
constexpr const char* v1_tables = R"(
CREATE TABLE entries (
  day TEXT NOT NULL, class TEXT NOT NULL, grp TEXT NOT NULL, number INTEGER NOT NULL,
  name TEXT NOT NULL, club TEXT NOT NULL, start_number TEXT NOT NULL, row INTEGER NOT NULL,
  PRIMARY KEY (day, class, grp, number));
CREATE TABLE overrides (
  day TEXT NOT NULL, class TEXT NOT NULL, grp TEXT NOT NULL, heat TEXT NOT NULL,
  boat INTEGER NOT NULL, entry_number INTEGER NOT NULL,
  PRIMARY KEY (day, class, grp, heat, boat));
CREATE TABLE best_of (day TEXT PRIMARY KEY, n INTEGER NOT NULL);
CREATE TABLE penalties (
  id INTEGER PRIMARY KEY AUTOINCREMENT, journal TEXT NOT NULL, boat INTEGER NOT NULL,
  reason TEXT NOT NULL);
CREATE TABLE left_out (journal TEXT PRIMARY KEY);
)";
// What version 2 has beyond: the entries' transponders and the judges' set-up of each day.
// Run after the version 1 tables on a new store and inside the transaction that migrates an old
// one, so that both have the same columns in the same order.
constexpr const char* v2_changes = R"(
ALTER TABLE entries ADD COLUMN transponder TEXT NOT NULL DEFAULT '';
CREATE TABLE judge_days (day TEXT PRIMARY KEY, majority INTEGER NOT NULL,
  next_number INTEGER NOT NULL);
CREATE TABLE judges (
  day TEXT NOT NULL, number INTEGER NOT NULL, name TEXT NOT NULL, token TEXT NOT NULL,
  PRIMARY KEY (day, number));
CREATE TABLE judge_boats (
  day TEXT NOT NULL, number INTEGER NOT NULL, boat INTEGER NOT NULL,
  PRIMARY KEY (day, number, boat));
CREATE TABLE keyboard_boats (day TEXT NOT NULL, boat INTEGER NOT NULL, PRIMARY KEY (day, boat));
PRAGMA user_version = 2;
)";

// Made in one transaction, the version with it: a file without this version is no store of ours.
std::string schema() {
    return std::string("BEGIN;") + v1_tables + v2_changes + "COMMIT;";
}

// The tables and their columns in order, as each version made them; a table a version lacks has
// no columns.
struct TableShape {
    const char* name;
    std::vector<std::string> v1, v2;
};
const TableShape table_shapes[] = {
    {"entries",
     {"day", "class", "grp", "number", "name", "club", "start_number", "row"},
     {"day", "class", "grp", "number", "name", "club", "start_number", "row", "transponder"}},
    {"overrides",
     {"day", "class", "grp", "heat", "boat", "entry_number"},
     {"day", "class", "grp", "heat", "boat", "entry_number"}},
    {"best_of", {"day", "n"}, {"day", "n"}},
    {"penalties", {"id", "journal", "boat", "reason"}, {"id", "journal", "boat", "reason"}},
    {"left_out", {"journal"}, {"journal"}},
    {"judge_days", {}, {"day", "majority", "next_number"}},
    {"judges", {}, {"day", "number", "name", "token"}},
    {"judge_boats", {}, {"day", "number", "boat"}},
    {"keyboard_boats", {}, {"day", "boat"}},
};

// One prepared statement, finalized when it goes.
class Statement {
  public:
    Statement(sqlite3* db, const char* sql)
        : prepared_(sqlite3_prepare_v2(db, sql, -1, &s_, nullptr)) {}
    ~Statement() { sqlite3_finalize(s_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& text(int at, const std::string& value) {
        sqlite3_bind_text(s_, at, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& integer(int at, int64_t value) {
        sqlite3_bind_int64(s_, at, value);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or the code of the failure.
    int step() {
        if (s_ == nullptr) return prepared_ != SQLITE_OK ? prepared_ : SQLITE_ERROR;
        return sqlite3_step(s_);
    }
    // SQLITE_OK when the statement ran to its end, else the code it failed with; ready to run
    // again.
    int done() {
        const int rc = step();
        if (s_ != nullptr) sqlite3_reset(s_);
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    }
    std::string column_text(int at) const {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s_, at));
        return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(s_, at)))
                    : std::string();
    }
    int64_t column_int(int at) const { return sqlite3_column_int64(s_, at); }

  private:
    sqlite3_stmt* s_ = nullptr;
    int prepared_;
};

std::string day_key(const Day& day) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", day.year % 10000, day.month % 100,
                  day.day % 100);
    return text;
}

// Whether the open file is a store of ours, whole, of version 1 or 2 (in `version`): SQLITE_OK;
// SQLITE_NOTADB for another program's database (or an empty file, or one of another version or
// other columns), SQLITE_CORRUPT for a damaged one; else the code that kept the question open
// (a lock, the disk).
int check_store(sqlite3* db, int* version) {
    {
        Statement read(db, "PRAGMA user_version");
        const int rc = read.step();
        if (rc != SQLITE_ROW) return rc;
        const int64_t found = read.column_int(0);
        if (found != 1 && found != schema_version) return SQLITE_NOTADB;
        *version = static_cast<int>(found);
    }
    {
        Statement check(db, "PRAGMA quick_check");
        const int rc = check.step();
        if (rc != SQLITE_ROW) return rc == SQLITE_DONE ? SQLITE_CORRUPT : rc;
        if (check.column_text(0) != "ok") return SQLITE_CORRUPT;
    }
    for (const TableShape& table : table_shapes) {
        Statement columns(db, "SELECT name FROM pragma_table_info(?1) ORDER BY cid");
        columns.text(1, table.name);
        std::vector<std::string> found;
        int rc = SQLITE_ROW;
        while ((rc = columns.step()) == SQLITE_ROW) found.push_back(columns.column_text(0));
        if (rc != SQLITE_DONE) return rc;
        // A version 1 store with a table of version 2 was changed by someone else: not ours.
        if (found != (*version == 1 ? table.v1 : table.v2)) return SQLITE_NOTADB;
    }
    return SQLITE_OK;
}

int exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// A store of version 1 becomes one of version 2 in one transaction, its rows kept: a cut leaves
// it as it was. Checked again under the lock, as another copy of the program may have done it.
int migrate(sqlite3* db) {
    int rc = exec(db, "BEGIN IMMEDIATE");
    if (rc != SQLITE_OK) return rc;
    int version = 0;
    rc = check_store(db, &version);
    if (rc == SQLITE_OK && version == 1) {
        rc = exec(db, v2_changes);
        // The tables checked, a change refused can only be something else's in the way.
        if ((rc & 0xff) == SQLITE_ERROR) rc = SQLITE_NOTADB;
    }
    if (rc == SQLITE_OK) rc = exec(db, "COMMIT");
    if (rc != SQLITE_OK) exec(db, "ROLLBACK");
    return rc;
}

bool damaged(int rc) {
    rc &= 0xff;
    return rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB || rc == SQLITE_FORMAT;
}

// Opens a file that is there (never makes one) and checks it, migrating a version 1 store; the
// code, the handle in `db`, the version it is read as in `version`. A version 1 store that cannot
// be written (a read-only disk, an archive) is read as it is: its entries and penalties still
// count, and no change is kept in it anyway.
int open_existing(const std::filesystem::path& path, sqlite3** db, int* version) {
    const int rc = sqlite3_open_v2(path_utf8(path).c_str(), db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) return rc;
    sqlite3_busy_timeout(*db, busy_wait_ms);
    int checked = check_store(*db, version);
    if (checked == SQLITE_OK) checked = exec(*db, "PRAGMA synchronous = FULL");
    if (checked != SQLITE_OK || *version == schema_version) return checked;
    checked = migrate(*db);
    if ((checked & 0xff) == SQLITE_READONLY) return SQLITE_OK;
    if (checked == SQLITE_OK) checked = check_store(*db, version);
    if (checked == SQLITE_OK && *version != schema_version) checked = SQLITE_NOTADB;
    return checked;
}

std::filesystem::path with_suffix(const std::filesystem::path& path, const std::string& suffix) {
    std::filesystem::path out = path;
    out += suffix;
    return out;
}

bool taken(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

// The files SQLite keeps beside a database while it changes: a rollback journal left there
// would be played into whatever file next takes the name.
constexpr const char* companions[] = {"-journal", "-wal", "-shm"};

// Moves the file at the path (and its companions) to the first free "NAME.bad-N", never over
// another; the name taken, or empty when it could not be moved.
std::filesystem::path set_aside(const std::filesystem::path& path) {
    for (int n = 1; n <= 9999; ++n) {
        const std::filesystem::path aside = with_suffix(path, ".bad-" + std::to_string(n));
        if (taken(aside)) continue;
        if (!platform::rename_to_new(path_utf8(path), path_utf8(aside))) {
            if (taken(aside)) continue;  // taken meanwhile
            return {};
        }
        for (const char* companion : companions) {
            const std::filesystem::path side = with_suffix(path, companion);
            if (!taken(side)) continue;
            if (!platform::rename_to_new(path_utf8(side),
                                         path_utf8(with_suffix(aside, companion)))) {
                std::error_code error;
                std::filesystem::remove(side, error);
            }
        }
        return aside;
    }
    return {};
}

std::optional<Day> export_day(const std::string& file_name) {
    Day day;
    char tail = 0;
    if (std::sscanf(file_name.c_str(), "Участники %2d-%2d-%4d.cs%c", &day.day, &day.month,
                    &day.year, &tail) != 4 ||
        tail != 'v' || !file_name.ends_with(".csv")) {
        return std::nullopt;
    }
    return day;
}

// The day's rows in place of those it had, inside the caller's transaction.
int put_entries(sqlite3* db, const std::string& key, const std::vector<Entry>& entries) {
    Statement clear(db, "DELETE FROM entries WHERE day = ?1");
    if (const int rc = clear.text(1, key).done(); rc != SQLITE_OK) return rc;
    Statement add(db, "INSERT INTO entries VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        add.text(1, key).text(2, e.class_token).text(3, e.group_token).integer(4, e.number);
        add.text(5, e.name).text(6, e.club).text(7, e.start_number).text(9, e.transponder);
        if (const int rc = add.integer(8, static_cast<int64_t>(i)).done(); rc != SQLITE_OK) {
            return rc;
        }
    }
    return SQLITE_OK;
}

struct Built {
    int rc = SQLITE_OK;
    int restored = 0;                 // the days whose entries came back from their files
    std::vector<std::string> unread;  // the files that could not be taken, and why
};

// A new store made whole beside the path, with the entries of every day's file of the folder,
// and only then put at the path: a full disk or a cut leaves no empty store there.
Built build_store(const std::filesystem::path& folder, const std::filesystem::path& path) {
    Built out;
    const std::filesystem::path part = part_path(path);
    std::error_code error;
    std::filesystem::remove(part, error);  // left by a build cut short
    for (const char* companion : companions)
        std::filesystem::remove(with_suffix(part, companion), error);
    sqlite3* db = nullptr;
    out.rc = sqlite3_open_v2(path_utf8(part).c_str(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (out.rc == SQLITE_OK) out.rc = exec(db, "PRAGMA synchronous = FULL");
    if (out.rc == SQLITE_OK) out.rc = exec(db, schema().c_str());
    std::vector<std::filesystem::path> exports;
    for (const auto& item : std::filesystem::directory_iterator(folder, error)) {
        if (export_day(path_utf8(item.path().filename()))) exports.push_back(item.path());
    }
    std::sort(exports.begin(), exports.end());
    for (const std::filesystem::path& file : exports) {
        if (out.rc != SQLITE_OK) break;
        const std::string name = path_utf8(file.filename());
        const FileRead read = read_bounded(file, largest_entries_file);
        const EntriesImport entries =
            read.ok() ? parse_entries_csv(read.bytes) : EntriesImport{{}, read.fault};
        if (!entries.ok()) {
            out.unread.push_back(name + ": " + entries.fault);
            continue;
        }
        out.rc = exec(db, "BEGIN IMMEDIATE");
        if (out.rc == SQLITE_OK) {
            out.rc = put_entries(db, day_key(*export_day(name)), entries.entries);
        }
        if (out.rc == SQLITE_OK) out.rc = exec(db, "COMMIT");
        if (out.rc == SQLITE_OK) ++out.restored;
    }
    if (out.rc != SQLITE_OK) exec(db, "ROLLBACK");
    const int closed = sqlite3_close(db);
    if (out.rc == SQLITE_OK) out.rc = closed;
    // A journal left beside a store that is gone would be played into the new one.
    for (const char* companion : companions) {
        if (out.rc == SQLITE_OK && taken(with_suffix(path, companion))) {
            std::filesystem::remove(with_suffix(path, companion), error);
        }
    }
    if (out.rc == SQLITE_OK && !platform::rename_to_new(path_utf8(part), path_utf8(path))) {
        out.rc = SQLITE_CANTOPEN;
    }
    if (out.rc != SQLITE_OK) {
        std::filesystem::remove(part, error);
        for (const char* companion : companions)
            std::filesystem::remove(with_suffix(part, companion), error);
    }
    return out;
}

std::string quoted_path(const std::filesystem::path& path) {
    return "«" + path_utf8(path) + "»";
}

std::string open_failure(const std::filesystem::path& path, const std::string& cause) {
    return "База итогов дня " + quoted_path(path) + " не открывается: " + cause +
           ". Итоги считаются по журналам; участники, штрафы и настройки не сохраняются.";
}

}  // namespace

std::filesystem::path entries_export_path(const std::filesystem::path& folder, const Day& day) {
    return folder / utf8_path("Участники " + day_text(day) + ".csv");
}

std::optional<std::size_t> exported_entries(const std::filesystem::path& folder, const Day& day) {
    const FileRead read = read_bounded(entries_export_path(folder, day), largest_entries_file);
    if (!read.ok()) return std::nullopt;
    const EntriesImport entries = parse_entries_csv(read.bytes);
    if (!entries.ok()) return std::nullopt;
    return entries.entries.size();
}

DayStore::DayStore(sqlite3* db, std::filesystem::path folder, int version)
    : db_(db), folder_(std::move(folder)), version_(version) {}

DayStore::~DayStore() {
    sqlite3_close(db_);
}

DayStore::Opened DayStore::open(const std::filesystem::path& folder) {
    Opened out;
    const std::filesystem::path path = folder / utf8_path(store_file_name);
    std::error_code error;
    const std::filesystem::file_status link = std::filesystem::symlink_status(path, error);
    const std::filesystem::file_status target = std::filesystem::status(path, error);
    sqlite3* db = nullptr;
    int version = 0;
    std::string aside_note;
    if (std::filesystem::exists(link)) {
        if (std::filesystem::is_directory(target)) {
            out.note = open_failure(path, "на месте файла базы папка");
            return out;
        }
        // A pipe, a device or a dangling link in the store's place is never opened: set aside.
        int rc = std::filesystem::is_regular_file(target) ? open_existing(path, &db, &version)
                                                          : SQLITE_NOTADB;
        if (rc == SQLITE_OK) {
            out.store.reset(new DayStore(db, folder, version));
            return out;
        }
        sqlite3_close(db);
        db = nullptr;
        if (!damaged(rc)) {
            out.note = open_failure(path, store_fault_text(rc));
            return out;
        }
        const std::filesystem::path aside = set_aside(path);
        if (aside.empty()) {
            out.note =
                open_failure(path, store_fault_text(rc) + ", и его не удалось отложить в сторону");
            return out;
        }
        aside_note =
            "База итогов дня была повреждена или не является базой программы (оставлена как " +
            path_utf8(aside.filename()) + ")";
    }
    const Built built = build_store(folder, path);
    int rc = built.rc;
    if (rc == SQLITE_OK) rc = open_existing(path, &db, &version);
    if (rc != SQLITE_OK) {
        sqlite3_close(db);
        out.note = (aside_note.empty() ? std::string() : aside_note + ". ") +
                   open_failure(path, store_fault_text(rc));
        return out;
    }
    out.store.reset(new DayStore(db, folder, version));
    std::string said = aside_note.empty() ? std::string() : aside_note + " и собрана заново";
    if (said.empty() && (built.restored > 0 || !built.unread.empty())) {
        said = "База итогов дня собрана заново";
    }
    if (!said.empty()) {
        said += ": участники из их файлов, итоги из журналов гонок.";
        for (const std::string& unread : built.unread) said += "\nНе прочитан файл " + unread + ".";
    }
    out.note = said;
    return out;
}

bool DayStore::fail(int rc) {
    last_code_ = rc;
    last_error_ = "Изменение не сохранено: " + store_fault_text(rc) + " (" +
                  quoted_path(folder_ / utf8_path(store_file_name)) + ")";
    return false;
}

template <typename Fill>
bool DayStore::in_transaction(Fill fill) {
    last_error_.clear();
    last_code_ = SQLITE_OK;
    fewer_refused_ = false;
    int rc = exec(db_, "BEGIN IMMEDIATE");
    if (rc == SQLITE_OK) {
        rc = fill();
        if (rc == SQLITE_OK) rc = exec(db_, "COMMIT");
        if (rc != SQLITE_OK) exec(db_, "ROLLBACK");
    }
    return rc == SQLITE_OK || fail(rc);
}

DayBook DayStore::load(const Day& day) {
    DayBook book;
    const std::string key = day_key(day);
    {
        Statement s(db_, version_ >= 2 ? "SELECT class, grp, number, name, club, start_number, "
                                         "transponder FROM entries WHERE day = ?1 ORDER BY row"
                                       : "SELECT class, grp, number, name, club, start_number, '' "
                                         "FROM entries WHERE day = ?1 ORDER BY row");
        s.text(1, key);
        while (s.step() == SQLITE_ROW) {
            book.entries.push_back({s.column_text(0), s.column_text(1),
                                    static_cast<int32_t>(s.column_int(2)), s.column_text(3),
                                    s.column_text(4), s.column_text(5), s.column_text(6)});
        }
    }
    {
        Statement s(db_,
                    "SELECT class, grp, heat, boat, entry_number FROM overrides WHERE day = ?1 "
                    "ORDER BY class, grp, heat, boat");
        s.text(1, key);
        while (s.step() == SQLITE_ROW) {
            book.overrides.push_back({s.column_text(0), s.column_text(1), s.column_text(2),
                                      static_cast<int32_t>(s.column_int(3)),
                                      static_cast<int32_t>(s.column_int(4))});
        }
    }
    {
        Statement s(db_, "SELECT n FROM best_of WHERE day = ?1");
        s.text(1, key);
        if (s.step() == SQLITE_ROW) {
            book.best_of = std::clamp(static_cast<int32_t>(s.column_int(0)), 1, max_best_of);
        }
    }
    {
        Statement s(db_, "SELECT id, journal, boat, reason FROM penalties ORDER BY id");
        while (s.step() == SQLITE_ROW) {
            book.penalties.push_back({s.column_int(0), s.column_text(1),
                                      static_cast<int32_t>(s.column_int(2)), s.column_text(3)});
        }
    }
    {
        Statement s(db_, "SELECT journal FROM left_out ORDER BY journal");
        while (s.step() == SQLITE_ROW) book.left_out.push_back(s.column_text(0));
    }
    return book;
}

bool DayStore::replace_entries(const Day& day, const std::vector<Entry>& entries,
                               FewerEntries fewer) {
    if (const std::string fault = entries_fault(entries); !fault.empty()) {
        last_error_ = fault;
        last_code_ = SQLITE_OK;
        fewer_refused_ = false;
        return false;
    }
    // The file beside is what the store is rebuilt from: a shorter list takes its rows away
    // only when the official said so.
    if (fewer != FewerEntries::agreed) {
        const std::optional<std::size_t> before = exported_entries(folder_, day);
        if (before && *before > entries.size()) {
            last_error_ = "В файле " + path_utf8(entries_export_path(folder_, day).filename()) +
                          " участников " + std::to_string(*before) + ", сохраняется " +
                          std::to_string(entries.size()) +
                          ": участники не сохранены, пока удаление не подтверждено.";
            last_code_ = SQLITE_OK;
            fewer_refused_ = true;
            return false;
        }
    }
    const std::string key = day_key(day);
    // A store read as version 1 could not be written when opened: its table has no transponders.
    if (version_ < 2) {
        fewer_refused_ = false;
        return fail(SQLITE_READONLY);
    }
    if (!in_transaction([&] { return put_entries(db_, key, entries); })) return false;
    const std::string failed =
        write_atomically(entries_export_path(folder_, day), entries_csv(entries));
    if (!failed.empty()) last_error_ = "Участники сохранены в базе, но " + failed;
    return true;
}

bool DayStore::replace_overrides(const Day& day, const std::vector<HeatOverride>& overrides) {
    const std::string key = day_key(day);
    return in_transaction([&] {
        Statement clear(db_, "DELETE FROM overrides WHERE day = ?1");
        if (const int rc = clear.text(1, key).done(); rc != SQLITE_OK) return rc;
        Statement add(db_, "INSERT OR REPLACE INTO overrides VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
        for (const HeatOverride& o : overrides) {
            add.text(1, key).text(2, o.class_token).text(3, o.group_token).text(4, o.heat_token);
            if (const int rc = add.integer(5, o.boat).integer(6, o.entry_number).done();
                rc != SQLITE_OK) {
                return rc;
            }
        }
        return SQLITE_OK;
    });
}

bool DayStore::set_best_of(const Day& day, int32_t best_of) {
    return in_transaction([&] {
        Statement s(db_, "INSERT OR REPLACE INTO best_of VALUES (?1, ?2)");
        return s.text(1, day_key(day)).integer(2, std::clamp(best_of, 1, max_best_of)).done();
    });
}

bool DayStore::add_penalty(const std::string& journal_name, int32_t boat,
                           const std::string& reason) {
    return in_transaction([&] {
        Statement s(db_, "INSERT INTO penalties (journal, boat, reason) VALUES (?1, ?2, ?3)");
        return s.text(1, journal_name).integer(2, boat).text(3, reason).done();
    });
}

bool DayStore::remove_penalty(int64_t id) {
    return in_transaction([&] {
        Statement s(db_, "DELETE FROM penalties WHERE id = ?1");
        return s.integer(1, id).done();
    });
}

bool DayStore::set_left_out(const std::string& journal_name, bool left_out) {
    return in_transaction([&] {
        Statement s(db_, left_out ? "INSERT OR IGNORE INTO left_out VALUES (?1)"
                                  : "DELETE FROM left_out WHERE journal = ?1");
        return s.text(1, journal_name).done();
    });
}

std::optional<JudgeSetup> DayStore::load_judges(const Day& day) {
    last_error_.clear();
    last_code_ = SQLITE_OK;
    fewer_refused_ = false;
    if (version_ < 2) return std::nullopt;  // a store of before the judges' stations
    const std::string key = day_key(day);
    // One read transaction: a set-up saved meanwhile by another copy is seen whole or not at all.
    int rc = exec(db_, "BEGIN");
    if (rc != SQLITE_OK) {
        fail(rc);
        return std::nullopt;
    }
    std::optional<JudgeSetup> out;
    const auto read = [&]() -> int {
        Statement rule(db_, "SELECT majority, next_number FROM judge_days WHERE day = ?1");
        int step = rule.text(1, key).step();
        if (step == SQLITE_DONE) return SQLITE_OK;
        if (step != SQLITE_ROW) return step;
        JudgeSetup setup;
        setup.majority = rule.column_int(0) != 0;
        setup.next_number =
            static_cast<int32_t>(std::clamp<int64_t>(rule.column_int(1), 0, 1'000'000));
        setup.keyboard.fill(false);
        Statement keys(db_, "SELECT boat FROM keyboard_boats WHERE day = ?1 ORDER BY boat");
        keys.text(1, key);
        while ((step = keys.step()) == SQLITE_ROW) {
            const int64_t boat = keys.column_int(0);
            if (boat >= 1 && boat < static_cast<int64_t>(setup.keyboard.size())) {
                setup.keyboard[static_cast<std::size_t>(boat)] = true;
            }
        }
        if (step != SQLITE_DONE) return step;
        Statement judges(db_,
                         "SELECT number, name, token FROM judges WHERE day = ?1 ORDER BY number");
        judges.text(1, key);
        while ((step = judges.step()) == SQLITE_ROW) {
            setup.judges.push_back({static_cast<int32_t>(judges.column_int(0)),
                                    judges.column_text(1),
                                    judges.column_text(2),
                                    {}});
        }
        if (step != SQLITE_DONE) return step;
        Statement boats(
            db_, "SELECT number, boat FROM judge_boats WHERE day = ?1 ORDER BY number, boat");
        boats.text(1, key);
        while ((step = boats.step()) == SQLITE_ROW) {
            const auto number = static_cast<int32_t>(boats.column_int(0));
            for (JudgeEntry& j : setup.judges) {
                if (j.number == number)
                    j.boats.push_back(static_cast<int32_t>(boats.column_int(1)));
            }
        }
        if (step != SQLITE_DONE) return step;
        out = std::move(setup);
        return SQLITE_OK;
    };
    rc = read();
    exec(db_, "COMMIT");
    if (rc != SQLITE_OK) {
        fail(rc);
        return std::nullopt;
    }
    return out;
}

bool DayStore::save_judges(const Day& day, const JudgeSetup& setup) {
    if (const std::string fault = judge_setup_fault(setup); !fault.empty()) {
        last_error_ = fault;
        last_code_ = SQLITE_OK;
        fewer_refused_ = false;
        return false;
    }
    if (version_ < 2) {
        fewer_refused_ = false;
        return fail(SQLITE_READONLY);
    }
    const std::string key = day_key(day);
    return in_transaction([&] {
        for (const char* table :
             {"DELETE FROM judge_days WHERE day = ?1", "DELETE FROM judges WHERE day = ?1",
              "DELETE FROM judge_boats WHERE day = ?1",
              "DELETE FROM keyboard_boats WHERE day = ?1"}) {
            Statement clear(db_, table);
            if (const int rc = clear.text(1, key).done(); rc != SQLITE_OK) return rc;
        }
        Statement rule(db_, "INSERT INTO judge_days VALUES (?1, ?2, ?3)");
        if (const int rc = rule.text(1, key)
                               .integer(2, setup.majority ? 1 : 0)
                               .integer(3, setup.next_number)
                               .done();
            rc != SQLITE_OK) {
            return rc;
        }
        Statement keys(db_, "INSERT INTO keyboard_boats VALUES (?1, ?2)");
        for (std::size_t boat = 1; boat < setup.keyboard.size(); ++boat) {
            if (!setup.keyboard[boat]) continue;
            if (const int rc = keys.text(1, key).integer(2, static_cast<int64_t>(boat)).done();
                rc != SQLITE_OK) {
                return rc;
            }
        }
        Statement judge(db_, "INSERT INTO judges VALUES (?1, ?2, ?3, ?4)");
        Statement boats(db_, "INSERT INTO judge_boats VALUES (?1, ?2, ?3)");
        for (const JudgeEntry& j : setup.judges) {
            judge.text(1, key).integer(2, j.number).text(3, j.name).text(4, j.token);
            if (const int rc = judge.done(); rc != SQLITE_OK) return rc;
            for (const int32_t boat : j.boats) {
                if (const int rc = boats.text(1, key).integer(2, j.number).integer(3, boat).done();
                    rc != SQLITE_OK) {
                    return rc;
                }
            }
        }
        return SQLITE_OK;
    });
}

}  // namespace event
