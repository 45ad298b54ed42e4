/*
 * Keeps season settings and decisions about people in one SQLite file per folder. open() and
 * check() both go through open_existing(), which turns away a file that fails its integrity check
 * or carries another schema number; open() can first build a new file through create_store(). The
 * store then owns one connection, and its methods run short-lived Statement objects on it. Failed
 * writes go through fail(), which records the message and rolls back.
 */
#include "season/season_store.h"

#include <sqlite3.h>

#include <cstdio>
#include <system_error>

#include "event/atomic_file.h"

namespace season {
namespace {

// Has to equal the user_version set at the end of schema: open_existing() compares the two, so a
// mismatch would get a store refused straight after its creation.
constexpr int schema_version = 1;
constexpr int busy_wait_ms = 500;

// The primary keys carry the rules that the INSERT OR REPLACE statements below rely on: one row
// per year, one per day and folder within a year, one per ordered pair of people.
constexpr const char* schema = R"(
CREATE TABLE seasons (
  year INTEGER PRIMARY KEY, best_of INTEGER NOT NULL, min_days INTEGER NOT NULL);
CREATE TABLE season_days (
  year INTEGER NOT NULL, day TEXT NOT NULL, folder TEXT NOT NULL, weight INTEGER NOT NULL,
  PRIMARY KEY (year, day, folder));
CREATE TABLE points (
  year INTEGER NOT NULL, place INTEGER NOT NULL, points INTEGER NOT NULL,
  PRIMARY KEY (year, place));
CREATE TABLE same_person (
  name_a TEXT NOT NULL, club_a TEXT NOT NULL, name_b TEXT NOT NULL, club_b TEXT NOT NULL,
  same INTEGER NOT NULL, PRIMARY KEY (name_a, club_a, name_b, club_b));
PRAGMA user_version = 1;
)";

// A prepared statement, finalised on leaving scope. If preparing fails, s_ stays null and row()
// and done() return false, so callers need no separate check. Bind positions count from 1, column
// positions from 0.
class Statement {
  public:
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &s_, nullptr); }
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
    bool row() { return s_ != nullptr && sqlite3_step(s_) == SQLITE_ROW; }
    // Resets after the step so that one statement can be bound and run again in the loops of
    // save(); SQLite refuses new bindings on a statement that has been stepped but not reset.
    bool done() {
        const bool ok = s_ != nullptr && sqlite3_step(s_) == SQLITE_DONE;
        sqlite3_reset(s_);
        return ok;
    }
    std::string column_text(int at) const {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s_, at));
        return t ? std::string(t, static_cast<std::size_t>(sqlite3_column_bytes(s_, at)))
                 : std::string();
    }
    int32_t column_int(int at) const { return sqlite3_column_int(s_, at); }

  private:
    sqlite3_stmt* s_ = nullptr;
};

// Zero padding makes text order equal date order, which ORDER BY day relies on: month 3 becomes
// "03" and sorts before "10", while a bare "3" would sort after it. The remainders keep the text
// within the buffer.
std::string day_key(const event::Day& d) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year % 10000, d.month % 100, d.day % 100);
    return text;
}

event::Day key_day(const std::string& key) {
    event::Day d;
    std::sscanf(key.c_str(), "%4d-%2d-%2d", &d.year, &d.month, &d.day);
    return d;
}

std::filesystem::path store_path(const std::filesystem::path& folder) {
    return folder / event::utf8_path(season_store_name);
}

// Opens the file as it is, or says why it will not do.
sqlite3* open_existing(const std::filesystem::path& path, int flags, std::string& fault) {
    sqlite3* db = nullptr;
    const std::string shown = event::path_utf8(path.filename());
    if (sqlite3_open_v2(event::path_utf8(path).c_str(), &db, flags, nullptr) != SQLITE_OK) {
        fault = "База сезона " + shown +
                " не открывается: " + (db ? sqlite3_errmsg(db) : "нет памяти") + ".";
        // A failed open can still hand back a connection, which holds the message and must be
        // closed; closing null does nothing.
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, busy_wait_ms);
    std::string check;
    int version = -1;
    {
        // SQLite reads the file lazily, so one that is no database may open and be noticed here,
        // leaving check empty. The block finalises both statements before the closes below, as
        // sqlite3_close refuses a connection with live statements.
        Statement quick(db, "PRAGMA quick_check");
        if (quick.row()) check = quick.column_text(0);
        Statement v(db, "PRAGMA user_version");
        if (v.row()) version = v.column_int(0);
    }
    if (check != "ok") {
        fault = "База сезона " + shown + " повреждена или не является базой SQLite.";
    } else if (version != schema_version) {
        fault = "База сезона " + shown + " другой версии (" + std::to_string(version) +
                "): её настройки не читаются этой программой.";
    }
    if (!fault.empty()) {
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

// A new store made whole beside the path, then renamed into place.
std::string create_store(const std::filesystem::path& path) {
    const std::filesystem::path part = event::part_path(path);
    std::error_code error;
    // A part file left by an interrupted attempt could already hold the tables, and CREATE TABLE
    // would then fail.
    std::filesystem::remove(part, error);
    sqlite3* db = nullptr;
    const std::string failed =
        "Не удалось создать базу сезона " + event::path_utf8(path.filename());
    int rc = sqlite3_open_v2(event::path_utf8(part).c_str(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_exec(db, (std::string("BEGIN;") + schema + "COMMIT;").c_str(), nullptr,
                          nullptr, nullptr);
    }
    // Copied now because the message belongs to the connection, which is closed next.
    const std::string why = rc != SQLITE_OK && db ? sqlite3_errmsg(db) : "";
    if (sqlite3_close(db) != SQLITE_OK && rc == SQLITE_OK) rc = SQLITE_ERROR;
    if (rc != SQLITE_OK) {
        std::filesystem::remove(part, error);
        return failed + (why.empty() ? "." : ": " + why + ".");
    }
    const std::string moved = event::replace_with(part, path);
    return moved.empty() ? std::string() : failed + ".";
}

}  // namespace

std::string SeasonStore::check(const std::filesystem::path& folder) {
    const std::filesystem::path path = store_path(folder);
    std::error_code error;
    if (!std::filesystem::exists(path, error)) return {};
    std::string fault;
    sqlite3* db = open_existing(path, SQLITE_OPEN_READONLY, fault);
    sqlite3_close(db);
    return fault;
}

// Has three outcomes: a store, a fault, or neither when the file is missing and create is false. A
// newly created file passes the same checks as an old one.
SeasonStore::Opened SeasonStore::open(const std::filesystem::path& folder, bool create) {
    Opened out;
    const std::filesystem::path path = store_path(folder);
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
        if (!create) return out;
        out.fault = create_store(path);
        if (!out.fault.empty()) return out;
    }
    sqlite3* db = open_existing(path, SQLITE_OPEN_READWRITE, out.fault);
    if (db == nullptr) return out;
    // This setting belongs to the connection, not to the file, so it is made again at each open.
    sqlite3_exec(db, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
    out.store.reset(new SeasonStore(db));
    return out;
}

SeasonStore::~SeasonStore() {
    sqlite3_close(db_);
}

// The message is copied before the ROLLBACK, which would replace it. From decide() there is no
// open transaction, and the failing ROLLBACK is harmless. Returns false so that callers can return
// its result directly.
bool SeasonStore::fail(const std::string& what) {
    last_error_ = what + ": " + sqlite3_errmsg(db_);
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

std::vector<int32_t> SeasonStore::years() {
    std::vector<int32_t> out;
    Statement s(db_, "SELECT year FROM seasons ORDER BY year DESC");
    while (s.row()) out.push_back(s.column_int(0));
    return out;
}

// Gives nothing for a year without a row in seasons. A year with no rows in points keeps the
// default table that SeasonSettings starts with.
std::optional<SeasonSettings> SeasonStore::settings(int32_t year) {
    Statement head(db_, "SELECT best_of, min_days FROM seasons WHERE year = ?1");
    head.integer(1, year);
    if (!head.row()) return std::nullopt;
    SeasonSettings s;
    s.year = year;
    s.best_of = head.column_int(0);
    s.min_days = head.column_int(1);
    Statement days(
        db_, "SELECT day, folder, weight FROM season_days WHERE year = ?1 ORDER BY day, folder");
    days.integer(1, year);
    while (days.row()) {
        s.days.push_back({key_day(days.column_text(0)), days.column_text(1), days.column_int(2)});
    }
    Statement points(db_, "SELECT points FROM points WHERE year = ?1 ORDER BY place");
    points.integer(1, year);
    std::vector<int32_t> table;
    while (points.row()) table.push_back(points.column_int(0));
    if (!table.empty()) s.points = table;
    return s;
}

// Replaces the whole year: the old days and points are deleted first, or a removed day or the tail
// of a longer points table would survive. BEGIN IMMEDIATE takes the write lock at once, so a busy
// store is met before any change.
bool SeasonStore::save(const SeasonSettings& s) {
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        return fail("Не удалось сохранить сезон");
    }
    bool ok = true;
    {
        Statement clear_days(db_, "DELETE FROM season_days WHERE year = ?1");
        Statement clear_points(db_, "DELETE FROM points WHERE year = ?1");
        Statement head(db_, "INSERT OR REPLACE INTO seasons VALUES (?1, ?2, ?3)");
        ok = clear_days.integer(1, s.year).done() && clear_points.integer(1, s.year).done() &&
             head.integer(1, s.year).integer(2, s.best_of).integer(3, s.min_days).done();
        Statement day(db_, "INSERT OR REPLACE INTO season_days VALUES (?1, ?2, ?3, ?4)");
        for (const SeasonDay& d : s.days) {
            ok = ok && day.integer(1, s.year)
                           .text(2, day_key(d.day))
                           .text(3, d.folder)
                           .integer(4, d.weight)
                           .done();
        }
        Statement point(db_, "INSERT INTO points VALUES (?1, ?2, ?3)");
        // Places count from 1 while the vector counts from 0: points {10, 8} become the rows (1,
        // 10) and (2, 8).
        for (std::size_t p = 0; p < s.points.size(); ++p) {
            ok = ok && point.integer(1, s.year)
                           .integer(2, static_cast<int64_t>(p + 1))
                           .integer(3, s.points[p])
                           .done();
        }
    }
    if (!ok || sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        return fail("Не удалось сохранить сезон");
    }
    return true;
}

std::vector<Decision> SeasonStore::decisions() {
    std::vector<Decision> out;
    Statement s(db_,
                "SELECT name_a, club_a, name_b, club_b, same FROM same_person "
                "ORDER BY name_a, club_a, name_b, club_b");
    while (s.row()) {
        out.push_back({{s.column_text(0), s.column_text(1)},
                       {s.column_text(2), s.column_text(3)},
                       s.column_int(4) != 0});
    }
    return out;
}

bool SeasonStore::decide(const Decision& decision) {
    // One row for a pair, whichever way round it was asked.
    const bool swapped = decision.b < decision.a;
    // With the smaller person first, asking about the pair in reverse hits the same primary key,
    // and the REPLACE overwrites the earlier answer.
    const Person& a = swapped ? decision.b : decision.a;
    const Person& b = swapped ? decision.a : decision.b;
    Statement s(db_, "INSERT OR REPLACE INTO same_person VALUES (?1, ?2, ?3, ?4, ?5)");
    if (!s.text(1, a.name)
             .text(2, a.club)
             .text(3, b.name)
             .text(4, b.club)
             .integer(5, decision.same)
             .done()) {
        return fail("Не удалось сохранить решение");
    }
    return true;
}

}  // namespace season
