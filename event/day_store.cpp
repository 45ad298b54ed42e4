#include "event/day_store.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

#include "event/atomic_file.h"
#include "event/entries_csv.h"

namespace event {
namespace {

constexpr int schema_version = 1;
constexpr int busy_wait_ms = 500;

constexpr const char* schema = R"(
CREATE TABLE IF NOT EXISTS entries (
  day TEXT NOT NULL, class TEXT NOT NULL, grp TEXT NOT NULL, number INTEGER NOT NULL,
  name TEXT NOT NULL, club TEXT NOT NULL, start_number TEXT NOT NULL, row INTEGER NOT NULL,
  PRIMARY KEY (day, class, grp, number));
CREATE TABLE IF NOT EXISTS overrides (
  day TEXT NOT NULL, class TEXT NOT NULL, grp TEXT NOT NULL, heat TEXT NOT NULL,
  boat INTEGER NOT NULL, entry_number INTEGER NOT NULL,
  PRIMARY KEY (day, class, grp, heat, boat));
CREATE TABLE IF NOT EXISTS best_of (day TEXT PRIMARY KEY, n INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS penalties (
  id INTEGER PRIMARY KEY AUTOINCREMENT, journal TEXT NOT NULL, boat INTEGER NOT NULL,
  reason TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS left_out (journal TEXT PRIMARY KEY);
PRAGMA user_version = 1;
)";

// One prepared statement, finalized when it goes.
class Statement {
  public:
    Statement(sqlite3* db, const char* sql)
        : prepared_(sqlite3_prepare_v2(db, sql, -1, &s_, nullptr)) {}
    ~Statement() { sqlite3_finalize(s_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return s_ != nullptr; }
    Statement& text(int at, const std::string& value) {
        sqlite3_bind_text(s_, at, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& integer(int at, int64_t value) {
        sqlite3_bind_int64(s_, at, value);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error.
    int step() {
        return s_ ? sqlite3_step(s_) : (prepared_ != SQLITE_OK ? prepared_ : SQLITE_ERROR);
    }
    bool done() {
        const int rc = step();
        sqlite3_reset(s_);
        return rc == SQLITE_DONE;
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

std::string single_text(sqlite3* db, const char* sql) {
    Statement s(db, sql);
    return s.step() == SQLITE_ROW ? s.column_text(0) : std::string();
}

// Opens the file and checks that it is a store of ours, whole; the SQLite code of the failure.
int open_checked(const std::filesystem::path& path, sqlite3** db) {
    int rc = sqlite3_open_v2(path_utf8(path).c_str(), db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) return rc;
    sqlite3_busy_timeout(*db, busy_wait_ms);
    Statement check(*db, "PRAGMA quick_check");
    rc = check.step();
    if (rc != SQLITE_ROW) return rc == SQLITE_DONE ? SQLITE_CORRUPT : rc;
    if (check.column_text(0) != "ok") return SQLITE_CORRUPT;
    const std::string version = single_text(*db, "PRAGMA user_version");
    if (version != "0" && version != std::to_string(schema_version)) return SQLITE_NOTADB;
    rc = sqlite3_exec(*db, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return rc;
    return sqlite3_exec(*db, schema, nullptr, nullptr, nullptr);
}

bool damaged(int rc) {
    return rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB || rc == SQLITE_FORMAT;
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

}  // namespace

std::filesystem::path entries_export_path(const std::filesystem::path& folder, const Day& day) {
    return folder / utf8_path("Участники " + day_text(day) + ".csv");
}

DayStore::DayStore(sqlite3* db, std::filesystem::path folder)
    : db_(db), folder_(std::move(folder)) {}

DayStore::~DayStore() {
    sqlite3_close(db_);
}

DayStore::Opened DayStore::open(const std::filesystem::path& folder) {
    Opened out;
    const std::filesystem::path path = folder / utf8_path(store_file_name);
    std::error_code error;
    const bool existed = std::filesystem::exists(path, error);
    sqlite3* db = nullptr;
    int rc = open_checked(path, &db);
    bool rebuild = !existed;
    if (damaged(rc)) {
        sqlite3_close(db);
        db = nullptr;
        std::filesystem::path aside = path;
        aside += ".damaged";
        std::filesystem::rename(path, aside, error);
        for (const char* companion : {"-journal", "-wal", "-shm"}) {
            std::filesystem::path side = path;
            side += companion;
            std::filesystem::remove(side, error);
        }
        rc = open_checked(path, &db);
        rebuild = true;
        out.note = "База итогов дня была повреждена (оставлена как " + path_utf8(aside.filename()) +
                   ") и собрана заново: участники из их файлов, итоги из журналов гонок.";
    }
    if (rc != SQLITE_OK) {
        const std::string why = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close(db);
        out.note =
            (rc == SQLITE_BUSY || rc == SQLITE_LOCKED ? "База итогов дня занята другой программой: "
                                                      : "База итогов дня не открывается: ") +
            why + ". Итоги считаются по журналам; участники, штрафы и настройки не сохраняются.";
        return out;
    }
    out.store.reset(new DayStore(db, folder));
    if (!rebuild) return out;
    int restored = 0;
    for (const auto& item : std::filesystem::directory_iterator(folder, error)) {
        const std::optional<Day> day = export_day(path_utf8(item.path().filename()));
        if (!day) continue;
        std::ifstream file(item.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)),
                                std::istreambuf_iterator<char>());
        const EntriesImport read = parse_entries_csv(bytes);
        if (read.ok() && out.store->replace_entries(*day, read.entries)) ++restored;
    }
    if (restored > 0 && out.note.empty()) {
        out.note =
            "База итогов дня собрана заново: участники из их файлов, итоги из журналов гонок.";
    }
    return out;
}

bool DayStore::fail(const std::string& what) {
    last_error_ = what + ": " + sqlite3_errmsg(db_);
    return false;
}

bool DayStore::run(const char* sql) {
    return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

template <typename Fill>
bool DayStore::in_transaction(Fill fill) {
    last_error_.clear();
    if (!run("BEGIN IMMEDIATE")) return fail("Изменение не сохранено");
    if (!fill() || !run("COMMIT")) {
        const std::string why = sqlite3_errmsg(db_);
        run("ROLLBACK");
        last_error_ = "Изменение не сохранено: " + why;
        return false;
    }
    return true;
}

DayBook DayStore::load(const Day& day) {
    DayBook book;
    const std::string key = day_key(day);
    {
        Statement s(db_,
                    "SELECT class, grp, number, name, club, start_number FROM entries "
                    "WHERE day = ?1 ORDER BY row");
        s.text(1, key);
        while (s.step() == SQLITE_ROW) {
            book.entries.push_back({s.column_text(0), s.column_text(1),
                                    static_cast<int32_t>(s.column_int(2)), s.column_text(3),
                                    s.column_text(4), s.column_text(5)});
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

bool DayStore::replace_entries(const Day& day, const std::vector<Entry>& entries) {
    if (const std::string fault = entries_fault(entries); !fault.empty()) {
        last_error_ = fault;
        return false;
    }
    const std::string key = day_key(day);
    const bool stored = in_transaction([&] {
        Statement clear(db_, "DELETE FROM entries WHERE day = ?1");
        if (!clear.text(1, key).done()) return false;
        Statement add(db_, "INSERT INTO entries VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const Entry& e = entries[i];
            add.text(1, key).text(2, e.class_token).text(3, e.group_token).integer(4, e.number);
            add.text(5, e.name).text(6, e.club).text(7, e.start_number);
            if (!add.integer(8, static_cast<int64_t>(i)).done()) return false;
        }
        return true;
    });
    if (!stored) return false;
    const std::string failed =
        write_atomically(entries_export_path(folder_, day), entries_csv(entries));
    if (!failed.empty()) last_error_ = "Участники сохранены в базе, но " + failed;
    return true;
}

bool DayStore::replace_overrides(const Day& day, const std::vector<HeatOverride>& overrides) {
    const std::string key = day_key(day);
    return in_transaction([&] {
        Statement clear(db_, "DELETE FROM overrides WHERE day = ?1");
        if (!clear.text(1, key).done()) return false;
        Statement add(db_, "INSERT OR REPLACE INTO overrides VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
        for (const HeatOverride& o : overrides) {
            add.text(1, key).text(2, o.class_token).text(3, o.group_token).text(4, o.heat_token);
            if (!add.integer(5, o.boat).integer(6, o.entry_number).done()) return false;
        }
        return true;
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

}  // namespace event
