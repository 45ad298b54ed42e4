/*
 * Checks DayStore, the SQLite file that keeps entries, overrides, penalties, races left out and
 * judges, through restarts, damage, locks, full and read-only disks, a killed writer and an older
 * layout. A file that can't be this program's store is moved aside and a new one is built from the
 * entries files beside it, while a busy one is left in place. Saved entries also go to such a
 * file, so several tests compare both. Tests that reopen the store first let go of the one they
 * hold, and tests that lock it use a second connection.
 */
#include "event/day_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "event/entries_csv.h"

namespace event {
namespace {

const Day day{2026, 5, 17};

// Gives each test an empty folder of its own, where the store and the entries files are made, and
// clears it afterwards.
class DayStoreTest : public ::testing::Test {
  protected:
    std::filesystem::path folder;
    void SetUp() override {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // A parameterised test is named like Test/Case, and the slash would otherwise make a
        // nested folder.
        std::replace(name.begin(), name.end(), '/', '_');
        // The process's own folder: two runs of the tests at once (two checkouts) never share
        // one, nor the small file system one test mounts in it.
        folder = std::filesystem::path(::testing::TempDir()) /
                 ("day_store_" + name + "_" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override {
        // One test takes away the right to write here, without which the files in the folder can't
        // be removed.
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
        std::filesystem::remove_all(folder);
    }
    std::filesystem::path store_path() const { return folder / std::string(store_file_name); }
    // The pointer is null where opening was refused. note is overwritten on each call, with an
    // empty text too, so a caller may use one string for several openings.
    std::unique_ptr<DayStore> opened(std::string* note = nullptr) {
        DayStore::Opened o = DayStore::open(folder);
        if (note) *note = o.note;
        return std::move(o.store);
    }
};

// The first carries a transponder: a rebuild from the file beside keeps it.
const std::vector<Entry> roster = {{"Eco-expert", "Group1", 1, "=Анна", "<b>", "7", "1A"},
                                   {"Eco-expert", "Group1", 2, "Борис\n\"Б\"", "", ""}};

TEST_F(DayStoreTest, KeepsTheBookAcrossARestart) {
    {
        // The block ends the first store's life, so what is read below must have come from the
        // file.
        std::unique_ptr<DayStore> store = opened();
        ASSERT_TRUE(store);
        ASSERT_TRUE(store->replace_entries(day, roster));
        ASSERT_TRUE(store->replace_overrides(day, {{"Eco-expert", "Group1", "Race2", 2, 1}}));
        ASSERT_TRUE(store->set_best_of(day, 3));
        ASSERT_TRUE(store->add_penalty("a.journal", 1, "буй"));
        // The same penalty again is a second penalty, not a repeat to be ignored: two are expected
        // below, and removal by id takes just one of them.
        ASSERT_TRUE(store->add_penalty("a.journal", 1, "буй"));
        ASSERT_TRUE(store->set_left_out("b.journal", true));
        ASSERT_TRUE(store->set_left_out("c.journal", true));
        // Taking the mark back must remove the race from left_out, so b.journal alone remains.
        ASSERT_TRUE(store->set_left_out("c.journal", false));
        const DayBook book = store->load(day);
        ASSERT_EQ(book.penalties.size(), 2u);
        ASSERT_TRUE(store->remove_penalty(book.penalties[0].id));
    }
    std::unique_ptr<DayStore> store = opened();
    ASSERT_TRUE(store);
    const DayBook book = store->load(day);
    EXPECT_EQ(book.entries, roster);
    EXPECT_EQ(book.overrides, (std::vector<HeatOverride>{{"Eco-expert", "Group1", "Race2", 2, 1}}));
    EXPECT_EQ(book.best_of, 3);
    ASSERT_EQ(book.penalties.size(), 1u);
    EXPECT_EQ(book.penalties[0].reason, "буй");
    EXPECT_EQ(book.left_out, (std::vector<std::string>{"b.journal"}));
    // Another day has its own entries and N.
    EXPECT_TRUE(store->load({2026, 5, 18}).entries.empty());
    // A day without a saved number gets the default.
    EXPECT_EQ(store->load({2026, 5, 18}).best_of, default_best_of);
}

TEST_F(DayStoreTest, RefusedListLeavesTheEntriesAsTheyWere) {
    std::unique_ptr<DayStore> store = opened();
    ASSERT_TRUE(store->replace_entries(day, roster));
    std::vector<Entry> twice = roster;
    // Both rows are now number 1 of the same class and group. The message counts rows from 1, so
    // the repeat is row 2.
    twice[1].number = 1;
    EXPECT_FALSE(store->replace_entries(day, twice));
    EXPECT_NE(store->last_error().find("Строка 2"), std::string::npos) << store->last_error();
    EXPECT_EQ(store->load(day).entries, roster);
}

TEST_F(DayStoreTest, EntriesExportedBesideAfterEveryChange) {
    std::unique_ptr<DayStore> store = opened();
    ASSERT_TRUE(store->replace_entries(day, roster));
    std::ifstream file(entries_export_path(folder, day), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
    // The roster holds a leading equals sign, angle brackets, a line break and quotes, so an equal
    // result shows that they survive writing and parsing.
    EXPECT_EQ(parse_entries_csv(bytes).entries, roster);
}

TEST_F(DayStoreTest, DamagedStoreSetAsideAndRebuiltFromTheExport) {
    // The store lives until the end of this statement, so it is closed before its file is
    // overwritten.
    opened()->replace_entries(day, roster);
    std::ofstream(store_path(), std::ios::binary) << std::string(8192, 'z');
    std::string note;
    std::unique_ptr<DayStore> store = opened(&note);
    ASSERT_TRUE(store) << note;
    EXPECT_NE(note.find("повреждена"), std::string::npos) << note;
    EXPECT_TRUE(std::filesystem::exists(folder / (std::string(store_file_name) + ".bad-1")));
    EXPECT_EQ(store->load(day).entries, roster);
}

TEST_F(DayStoreTest, LostStoreRebuiltFromTheExport) {
    opened()->replace_entries(day, roster);
    // Unlike the damaged case there is nothing to set aside; the entries file alone brings the day
    // back.
    std::filesystem::remove(store_path());
    std::string note;
    std::unique_ptr<DayStore> store = opened(&note);
    ASSERT_TRUE(store);
    EXPECT_NE(note.find("собрана заново"), std::string::npos) << note;
    EXPECT_EQ(store->load(day).entries, roster);
}

TEST_F(DayStoreTest, LockedStoreRefusesTheChangeAndKeepsWhatItHeld) {
    std::unique_ptr<DayStore> store = opened();
    ASSERT_TRUE(store->replace_entries(day, roster));
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(store_path().c_str(), &other), SQLITE_OK);
    // BEGIN EXCLUSIVE holds the lock until ROLLBACK, so the store's own write finds the file
    // taken.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    // One entry in place of two would be refused for being fewer; agreed rules that out, so the
    // refusal is the lock's.
    EXPECT_FALSE(store->replace_entries(day, {roster[0]}, FewerEntries::agreed));
    EXPECT_NE(store->last_error().find("не сохранено"), std::string::npos) << store->last_error();
    EXPECT_NE(store->last_error().find("база занята другой программой"), std::string::npos)
        << store->last_error();
    EXPECT_NE(store->last_error().find(path_utf8(store_path())), std::string::npos);
    // SQLite may give an extended code, whose low byte is the plain one: 517 & 0xff is 5,
    // SQLITE_BUSY.
    EXPECT_EQ(store->last_code() & 0xff, SQLITE_BUSY);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(store->load(day).entries, roster);
}

TEST_F(DayStoreTest, ReadOnlyFolderGivesNoStoreAndSaysWhy) {
    if (geteuid() == 0) GTEST_SKIP() << "root writes into a read-only folder";
    // The folder can still be listed and entered, but nothing can be created in it; TearDown gives
    // the rights back.
    std::filesystem::permissions(
        folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    const DayStore::Opened o = DayStore::open(folder);
    EXPECT_FALSE(o.store);
    EXPECT_NE(o.note.find("не открывается"), std::string::npos) << o.note;
}

TEST_F(DayStoreTest, StorePathTakenByAFolderGivesNoStoreAndSaysWhy) {
    // A folder here isn't set aside as the pipe and the link further down are: opening just ends
    // without a store.
    std::filesystem::create_directories(store_path());
    const DayStore::Opened o = DayStore::open(folder);
    EXPECT_FALSE(o.store);
    EXPECT_NE(o.note.find("не открывается"), std::string::npos) << o.note;
}

// A writer killed at any moment of a change leaves the store whole with one of the lists it
// committed, never a mixture.
TEST_F(DayStoreTest, KillDuringWritesLeavesAWholeCommittedList) {
    // Makes the store and closes it at once. SQLite connections must not be carried over a fork,
    // so the parent holds none when a child starts; the one opened in each round closes before the
    // next.
    opened();
    for (int round = 0; round < 6; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::unique_ptr<DayStore> store = opened();
            for (int n = 1;; n = n % 12 + 1) {
                std::vector<Entry> list;
                for (int k = 1; k <= n; ++k) {
                    // The length of the list is in the name of every row, so a mixture of two
                    // lists shows.
                    list.push_back({"Eco-mono", "Group3", k, "list " + std::to_string(n), "", ""});
                }
                // Runs until the signal; the child never comes back to the test code.
                store->replace_entries(day, list);
            }
        }
        // From 20 ms in the first round to 55 ms in the sixth, so that the kill falls at different
        // points of the work.
        usleep(static_cast<useconds_t>(20'000 + round * 7'000));
        kill(child, SIGKILL);
        // The child must be gone, and its file locks with it, before the store is opened again.
        waitpid(child, nullptr, 0);
        std::string note;
        std::unique_ptr<DayStore> store = opened(&note);
        ASSERT_TRUE(store);
        // No note means the store was opened as it is. A rebuild from the entries file would hide
        // a torn write.
        EXPECT_EQ(note, "");
        const std::vector<Entry> entries = store->load(day).entries;
        // Five rows must each say "list 5". No rows at all pass too, as the child may be killed
        // before its first commit.
        const int n = static_cast<int>(entries.size());
        for (const Entry& e : entries) EXPECT_EQ(e.name, "list " + std::to_string(n));
    }
}

std::string file_bytes(const std::filesystem::path& path) {
    // A file that can't be opened gives an empty string, not a failure.
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Creates the database if there is none at path, and runs several statements from one string. It
// returns nothing because ASSERT needs a void function, and a failed ASSERT ends this helper, not
// the test that called it.
void run_sql(const std::filesystem::path& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// A store as the first version of the program made it, the same SQL.
constexpr const char* version_one_schema = R"(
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
PRAGMA user_version = 1;
)";

// What can take the store's place and is no store of this program: given the path of a good one.
struct Foreign {
    std::string name;
    std::function<void(const std::filesystem::path&)> make;
};
// Without this GoogleTest would print a failing case as raw bytes.
void PrintTo(const Foreign& c, std::ostream* os) {
    *os << c.name;
}

// Joins the folder and helpers of DayStoreTest to a parameter.
class ForeignStore : public DayStoreTest, public ::testing::WithParamInterface<Foreign> {};

// Each is set aside under a new number, the store made again with the entries from their file,
// and a change is saved.
TEST_P(ForeignStore, SetAsideNumberedAndRebuiltFromTheEntriesFile) {
    ASSERT_TRUE(opened()->replace_entries(day, roster));
    for (int round = 1; round <= 2; ++round) {
        // The second round starts from the store rebuilt in the first, so a rebuilt store is put
        // through the same damage.
        GetParam().make(store_path());
        std::string note;
        std::unique_ptr<DayStore> store = opened(&note);
        ASSERT_TRUE(store) << note;
        const std::filesystem::path aside =
            folder / (std::string(store_file_name) + ".bad-" + std::to_string(round));
        // symlink_status looks at the link itself. Following the link to a device would tell of
        // the device and not of what was moved.
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(aside))) << round;
        EXPECT_NE(note.find(path_utf8(aside.filename())), std::string::npos) << note;
        EXPECT_EQ(store->load(day).entries, roster);
        EXPECT_TRUE(store->add_penalty("a.journal", 1, "буй")) << store->last_error();
        // What stands at the store's name again must be a file proper, not a link.
        EXPECT_TRUE(
            std::filesystem::is_regular_file(std::filesystem::symlink_status(store_path())));
        // No half-made file may stay beside the store.
        EXPECT_FALSE(std::filesystem::exists(folder / (std::string(store_file_name) + ".part")));
    }
    // The first set aside is still there beside the second.
    EXPECT_TRUE(std::filesystem::exists(
        std::filesystem::symlink_status(folder / (std::string(store_file_name) + ".bad-1"))));
}

// The cases that remove the file first put something else in its place; the others spoil the good
// store, which is of version 2. They show that the version number alone isn't believed: tables and
// columns must fit it too.
INSTANTIATE_TEST_SUITE_P(
    Stores, ForeignStore,
    ::testing::Values(
        // A full disk at the start leaves such a file.
        Foreign{"Empty", [](const std::filesystem::path& p) { std::ofstream(p, std::ios::trunc); }},
        Foreign{"AnotherProgramsDatabase",
                [](const std::filesystem::path& p) {
                    // Without this the store's own entries table would be there and CREATE TABLE
                    // would fail.
                    std::filesystem::remove(p);
                    run_sql(p, "CREATE TABLE entries (x); CREATE TABLE penalties (y);");
                }},
        Foreign{"AnotherVersion",
                [](const std::filesystem::path& p) { run_sql(p, "PRAGMA user_version = 3"); }},
        // The version said is 1, the columns are 2's: never migrated twice.
        Foreign{"HalfMigrated",
                [](const std::filesystem::path& p) { run_sql(p, "PRAGMA user_version = 1"); }},
        Foreign{"VersionOneWithATableOfTwo",
                [](const std::filesystem::path& p) {
                    std::filesystem::remove(p);
                    // The layout of version 1 with a judges table, which belongs to version 2, so
                    // neither version fits.
                    run_sql(p, (std::string(version_one_schema) +
                                "CREATE TABLE judges (day, number, name, token);")
                                   .c_str());
                }},
        Foreign{"VersionOneColumnMissing",
                [](const std::filesystem::path& p) {
                    std::filesystem::remove(p);
                    run_sql(p, (std::string(version_one_schema) +
                                "ALTER TABLE entries DROP COLUMN club;")
                                   .c_str());
                }},
        Foreign{"VersionTwoWithoutAJudgesTable",
                [](const std::filesystem::path& p) { run_sql(p, "DROP TABLE judge_boats"); }},
        Foreign{"VersionTwoWithoutTheTransponders",
                [](const std::filesystem::path& p) {
                    run_sql(p, "ALTER TABLE entries DROP COLUMN transponder");
                }},
        Foreign{"AColumnMissing",
                [](const std::filesystem::path& p) {
                    run_sql(p, "ALTER TABLE penalties DROP COLUMN reason");
                }},
        Foreign{"ATableMissing",
                [](const std::filesystem::path& p) { run_sql(p, "DROP TABLE left_out"); }},
        Foreign{"LinkToDevZero",
                [](const std::filesystem::path& p) {
                    std::filesystem::remove(p);
                    std::filesystem::create_symlink("/dev/zero", p);
                }},
        Foreign{"Pipe",
                [](const std::filesystem::path& p) {
                    std::filesystem::remove(p);
                    ASSERT_EQ(mkfifo(p.c_str(), 0600), 0);
                }}),
    [](const auto& info) { return info.param.name; });

// The entries' file is the store's backup: a shorter list replaces it only on the official's word.
TEST_F(DayStoreTest, ShorterListWaitsForTheOfficialsWord) {
    std::unique_ptr<DayStore> store = opened();
    ASSERT_TRUE(store->replace_entries(day, roster));
    // None against two: refused without agreed, and both the store and the file keep what they
    // had.
    EXPECT_FALSE(store->replace_entries(day, {}));
    EXPECT_TRUE(store->fewer_refused());
    EXPECT_NE(store->last_error().find("участников 2, сохраняется 0"), std::string::npos)
        << store->last_error();
    EXPECT_EQ(parse_entries_csv(file_bytes(entries_export_path(folder, day))).entries, roster);
    EXPECT_EQ(store->load(day).entries, roster);
    EXPECT_EQ(exported_entries(folder, day), 2u);

    ASSERT_TRUE(store->replace_entries(day, {roster[1]}, FewerEntries::agreed));
    // The flag speaks of the latest change, so a saved one clears it.
    EXPECT_FALSE(store->fewer_refused());
    EXPECT_EQ(parse_entries_csv(file_bytes(entries_export_path(folder, day))).entries,
              (std::vector<Entry>{roster[1]}));
    // As many or more rows need no word.
    EXPECT_TRUE(store->replace_entries(day, {roster[0]}));
    EXPECT_TRUE(store->replace_entries(day, roster));
    EXPECT_EQ(store->load(day).entries, roster);
}

// The start with a store left empty by a full disk, then "Сохранить" of what the window showed:
// the names are back from their file, and an empty list would not wipe it.
TEST_F(DayStoreTest, EmptyStoreNeitherHidesTheNamesNorLetsTheBackupGo) {
    ASSERT_TRUE(opened()->replace_entries(day, roster));
    // SQLite takes a file of zero bytes for a valid empty database and raises no error on it, so
    // the missing tables have to be noticed by the store itself.
    std::filesystem::resize_file(store_path(), 0);
    std::unique_ptr<DayStore> store = opened();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->load(day).entries, roster);
    // The roster is back in the store, so an empty list is again fewer than two and is refused.
    EXPECT_FALSE(store->replace_entries(day, {}));
    EXPECT_EQ(parse_entries_csv(file_bytes(entries_export_path(folder, day))).entries, roster);
}

// A store held by another program is its own, busy: said so, and neither set aside nor rebuilt.
TEST_F(DayStoreTest, BusyStoreIsSaidBusyAndLeftAsItIs) {
    ASSERT_TRUE(opened()->replace_entries(day, roster));
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(store_path().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    // Opened while the lock is held. The lock goes before the checks, so that the last line can
    // open the store.
    const DayStore::Opened o = DayStore::open(folder);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_FALSE(o.store);
    EXPECT_NE(o.note.find("не открывается: база занята другой программой"), std::string::npos)
        << o.note;
    EXPECT_NE(o.note.find(path_utf8(store_path())), std::string::npos) << o.note;
    // Busy must not be taken for damaged: setting the file aside would pull it from under the
    // program using it.
    EXPECT_FALSE(std::filesystem::exists(folder / (std::string(store_file_name) + ".bad-1")));
    EXPECT_EQ(opened()->load(day).entries, roster);
}

// The store is made beside and put in place whole: a disk that fills while it is made leaves
// nothing at the store's name, and says so. The full disk is a small file system of its own.
TEST_F(DayStoreTest, FullDiskLeavesNoEmptyStoreAndSaysSo) {
    const std::filesystem::path small = folder / "small";
    std::filesystem::create_directories(small);
    // Room for a whole store and its journal once the filler is gone.
    if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=256k") != 0) {
        // Mounting needs rights an ordinary user lacks; the test is then skipped, not failed.
        GTEST_SKIP() << "no right to mount a small file system";
    }
    // Unmounts when the test body ends, early returns included, and before TearDown removes the
    // folder. It is declared ahead of the stores so that they close first; an open file would keep
    // the file system busy.
    struct Unmount {
        std::filesystem::path at;
        ~Unmount() { umount(at.c_str()); }
    } unmount{small};
    // Written while there is still room, as the store is rebuilt from it at the end.
    std::ofstream(entries_export_path(small, day), std::ios::binary) << entries_csv(roster);
    {
        std::ofstream filler(small / "filler", std::ios::binary);
        // 256k is 64 such blocks. Flushing after each write brings the disk's refusal into the
        // stream's state, which ends the loop.
        const std::string block(4096, 'f');
        while (filler.write(block.data(), block.size())) filler.flush();
    }
    const DayStore::Opened o = DayStore::open(small);
    EXPECT_FALSE(o.store);
    EXPECT_NE(o.note.find("не открывается: диск заполнен"), std::string::npos) << o.note;
    EXPECT_NE(o.note.find(path_utf8(small / std::string(store_file_name))), std::string::npos)
        << o.note;
    std::vector<std::string> left;
    for (const auto& item : std::filesystem::directory_iterator(small)) {
        left.push_back(path_utf8(item.path().filename()));
    }
    // Directory order isn't fixed, so the names are sorted before they are compared.
    std::sort(left.begin(), left.end());
    // Just these two names: no store, no part file and no journal were left behind.
    EXPECT_EQ(left, (std::vector<std::string>{"filler", "Участники 17-05-2026.csv"}));
    // With room again the store is made with the entries.
    std::filesystem::remove(small / "filler");
    const DayStore::Opened again = DayStore::open(small);
    ASSERT_TRUE(again.store) << again.note;
    EXPECT_EQ(again.store->load(day).entries, roster);
}

// A rebuild reads the day's entries files as the import does, and never waits on or runs away
// with something in a file's place.
TEST_F(DayStoreTest, RebuildTakesRegularEntriesFilesOnlyAndNamesTheOthers) {
    // The folder has no store, so opening builds one from the four entries files laid out here, of
    // which this one is good.
    std::ofstream(entries_export_path(folder, day), std::ios::binary) << entries_csv(roster);
    const Day pipe_day{2026, 5, 18}, zero_day{2026, 5, 19}, big_day{2026, 5, 20};
    ASSERT_EQ(mkfifo(entries_export_path(folder, pipe_day).c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", entries_export_path(folder, zero_day));
    // The list itself is good; the line breaks after it take the file past the limit by the length
    // of the list.
    std::ofstream(entries_export_path(folder, big_day), std::ios::binary)
        << entries_csv(roster) << std::string(largest_entries_file, '\n');
    std::string note;
    std::unique_ptr<DayStore> store = opened(&note);
    ASSERT_TRUE(store) << note;
    EXPECT_EQ(store->load(day).entries, roster);
    // A file passed over leaves its own day empty and is named in the note, while the good day
    // above is kept.
    for (const Day& d : {pipe_day, zero_day, big_day}) {
        EXPECT_TRUE(store->load(d).entries.empty());
        EXPECT_NE(note.find(path_utf8(entries_export_path(folder, d).filename())),
                  std::string::npos)
            << note;
    }
    EXPECT_NE(note.find("больше 2 МБ"), std::string::npos) << note;
}

// Reads the version over a connection of its own; -1 stands for a read that gave no row. EXPECT is
// used because ASSERT can't stand in a function that returns a value.
int64_t user_version(const std::filesystem::path& path) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &s, nullptr);
    const int64_t version = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : -1;
    // sqlite3_close refuses while a statement is still unfinalised.
    sqlite3_finalize(s);
    sqlite3_close(db);
    return version;
}

// A store the first version wrote, with a day's entries, overrides and N and two races'
// penalties and one left out; its entries file is not there to rebuild from.
void make_version_one(const std::filesystem::path& path) {
    // The last value of an entry is its row: number 2 has row 0 and number 1 has row 1, so entries
    // come back in row order, not by number. The penalty added and deleted had id 2, which
    // AUTOINCREMENT will not give again.
    run_sql(path, (std::string(version_one_schema) + R"(
INSERT INTO entries VALUES ('2026-05-17', 'Eco-expert', 'Group1', 2, 'Борис', '', '', 0);
INSERT INTO entries VALUES ('2026-05-17', 'Eco-expert', 'Group1', 1, 'Анна', 'Клуб', '7', 1);
INSERT INTO overrides VALUES ('2026-05-17', 'Eco-expert', 'Group1', 'Race2', 2, 1);
INSERT INTO best_of VALUES ('2026-05-17', 3);
INSERT INTO penalties (journal, boat, reason) VALUES ('a.journal', 1, 'буй');
INSERT INTO penalties (journal, boat, reason) VALUES ('a.journal', 2, 'фальстарт');
DELETE FROM penalties WHERE boat = 2;
INSERT INTO left_out VALUES ('b.journal');
)")
                      .c_str());
}

const std::vector<Entry> version_one_entries = {{"Eco-expert", "Group1", 2, "Борис", "", ""},
                                                {"Eco-expert", "Group1", 1, "Анна", "Клуб", "7"}};

TEST_F(DayStoreTest, VersionOneStoreMigratedInPlaceKeepingEverything) {
    make_version_one(store_path());
    std::string note;
    std::unique_ptr<DayStore> store = opened(&note);
    ASSERT_TRUE(store) << note;
    EXPECT_EQ(note, "") << "neither set aside nor rebuilt";
    EXPECT_FALSE(std::filesystem::exists(folder / (std::string(store_file_name) + ".bad-1")));
    // The number is raised in the same file. A rebuild could not have brought back the penalties,
    // which no entries file holds.
    EXPECT_EQ(user_version(store_path()), 2);
    const DayBook book = store->load(day);
    EXPECT_EQ(book.entries, version_one_entries);
    EXPECT_EQ(book.overrides, (std::vector<HeatOverride>{{"Eco-expert", "Group1", "Race2", 2, 1}}));
    EXPECT_EQ(book.best_of, 3);
    ASSERT_EQ(book.penalties.size(), 1u);
    EXPECT_EQ(book.penalties[0], (Penalty{1, "a.journal", 1, "буй"}));
    EXPECT_EQ(book.left_out, (std::vector<std::string>{"b.journal"}));
    // No judges saved differs from a default set-up saved, which comes back as a value further
    // down.
    EXPECT_FALSE(store->load_judges(day).has_value());

    // The new columns and tables take changes; a penalty's number is never one given before.
    std::vector<Entry> with_transponders = version_one_entries;
    with_transponders[1].transponder = "00FF";
    ASSERT_TRUE(store->replace_entries(day, with_transponders)) << store->last_error();
    ASSERT_TRUE(store->add_penalty("c.journal", 2, "буй")) << store->last_error();
    ASSERT_TRUE(store->save_judges(day, JudgeSetup{})) << store->last_error();
    // Closed first: in the assignment below the new store is opened before the old one would be
    // released.
    store.reset();
    store = opened(&note);
    ASSERT_TRUE(store) << note;
    EXPECT_EQ(note, "");
    EXPECT_EQ(store->load(day).entries, with_transponders);
    ASSERT_EQ(store->load(day).penalties.size(), 2u);
    // Ids 1 and 2 were given in the old store and 2 was deleted, so the next is 3.
    EXPECT_EQ(store->load(day).penalties[1].id, 3);
    EXPECT_EQ(store->load_judges(day), JudgeSetup{});
}

// Another copy holding the old store's lock: the migration waits for a later start, and the
// store is neither set aside nor half changed.
TEST_F(DayStoreTest, VersionOneStoreBusyIsLeftAsItWasAndMigratedLater) {
    make_version_one(store_path());
    const std::string before = file_bytes(store_path());
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(store_path().c_str(), &other), SQLITE_OK);
    // IMMEDIATE takes the write lock and still lets others read, so the store can be seen to be of
    // version 1 but not changed.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    const DayStore::Opened o = DayStore::open(folder);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_FALSE(o.store);
    EXPECT_NE(o.note.find("база занята другой программой"), std::string::npos) << o.note;
    EXPECT_FALSE(std::filesystem::exists(folder / (std::string(store_file_name) + ".bad-1")));
    EXPECT_EQ(file_bytes(store_path()), before);
    EXPECT_EQ(user_version(store_path()), 1);

    std::unique_ptr<DayStore> store = opened();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->load(day).entries, version_one_entries);
}

// An old store on a disk that takes no writes (an archive) cannot be migrated: it is read as it
// is, set aside never, and a change is refused as on any read-only store.
TEST_F(DayStoreTest, ReadOnlyVersionOneStoreIsReadAsItIs) {
    // Root, who can make the mount, writes past file permissions, so the file system itself has to
    // be read-only.
    const std::filesystem::path archive = folder / "archive";
    std::filesystem::create_directories(archive);
    if (mount("tmpfs", archive.c_str(), "tmpfs", 0, "size=256k") != 0) {
        GTEST_SKIP() << "no right to mount a small file system";
    }
    struct Unmount {
        std::filesystem::path at;
        // Runs after o has closed its store, as o is declared later, and before TearDown.
        ~Unmount() { umount(at.c_str()); }
    } unmount{archive};
    const std::filesystem::path path = archive / std::string(store_file_name);
    make_version_one(path);
    const std::string before = file_bytes(path);
    // Turned read-only once the store is written and closed; a file still open for writing would
    // make the remount fail.
    ASSERT_EQ(mount("tmpfs", archive.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=256k"), 0);
    const DayStore::Opened o = DayStore::open(archive);
    ASSERT_TRUE(o.store) << o.note;
    EXPECT_EQ(o.note, "");
    const DayBook book = o.store->load(day);
    EXPECT_EQ(book.entries, version_one_entries);
    EXPECT_EQ(book.best_of, 3);
    EXPECT_EQ(book.penalties.size(), 1u);
    // Version 1 has no judges table. That is answered as no judges saved and not as an error, as
    // the next line checks.
    EXPECT_FALSE(o.store->load_judges(day).has_value());
    EXPECT_EQ(o.store->last_error(), "");
    // As many rows as before, and agreed besides, so the refusal comes from the disk alone.
    EXPECT_FALSE(o.store->replace_entries(day, version_one_entries, FewerEntries::agreed));
    EXPECT_EQ(o.store->last_code(), SQLITE_READONLY);
    EXPECT_FALSE(o.store->save_judges(day, JudgeSetup{}));
    EXPECT_FALSE(o.store->add_penalty("c.journal", 1, "буй"));
    EXPECT_EQ(file_bytes(path), before);
}

// A store this version wrote opens as it is: nothing migrated, rebuilt or rewritten.
TEST_F(DayStoreTest, VersionTwoStoreOpensUnchanged) {
    JudgeSetup setup;
    setup.judges = {{1, "Иван", std::string(32, 'a'), {1, 2, 3}}};
    {
        std::unique_ptr<DayStore> store = opened();
        ASSERT_TRUE(store->replace_entries(day, roster));
        ASSERT_TRUE(store->save_judges(day, setup));
    }
    // Read after the block has closed the store, so that its writes are in the file.
    const std::string before = file_bytes(store_path());
    std::string note;
    std::unique_ptr<DayStore> store = opened(&note);
    ASSERT_TRUE(store);
    EXPECT_EQ(note, "");
    EXPECT_EQ(store->load(day).entries, roster);
    EXPECT_EQ(store->load_judges(day), setup);
    // Closing a store may write as well, so the bytes are compared after it.
    store.reset();
    EXPECT_EQ(file_bytes(store_path()), before);
    EXPECT_FALSE(std::filesystem::exists(folder / (std::string(store_file_name) + ".bad-1")));
}

TEST_F(DayStoreTest, JudgesSavedWholeAndLoadedBackPerDay) {
    // The tokens must differ: one shared by two judges is refused, as the end of this test shows.
    const std::string token_a = "0123456789abcdef0123456789abcdef";
    const std::string token_b = "fedcba9876543210fedcba9876543210";
    JudgeSetup setup;
    // Judge 2 stands before judge 1 to show that loading sorts by number. Judge 1 has neither name
    // nor boats, which is allowed.
    setup.judges = {{2, "Пётр", token_b, {4, 5, 6}}, {1, "", token_a, {}}};
    // All off, then two on, so that what is loaded can't pass for the default, where every boat is
    // on.
    setup.keyboard.fill(false);
    setup.keyboard[1] = setup.keyboard[12] = true;
    setup.majority = true;
    // With judges 1 and 2 kept, a number worked out from the list would be 3, so 7 has to be
    // stored in its own right.
    setup.next_number = 7;  // judges 3 to 6 were revoked
    {
        std::unique_ptr<DayStore> store = opened();
        ASSERT_TRUE(store);
        EXPECT_FALSE(store->load_judges(day).has_value());
        ASSERT_TRUE(store->save_judges(day, setup)) << store->last_error();
    }
    std::unique_ptr<DayStore> store = opened();
    JudgeSetup in_order = setup;
    std::swap(in_order.judges[0], in_order.judges[1]);
    EXPECT_EQ(store->load_judges(day), in_order) << "by number";
    EXPECT_FALSE(store->load_judges({2026, 5, 18}).has_value()) << "another day has its own";

    // Saved again with one judge less and every boat on the keyboard: nothing of the old is left.
    JudgeSetup fewer;
    // Judge 1 and the boats 4, 5 and 6 of judge 2 must be gone.
    fewer.judges = {{2, "Пётр", token_b, {1}}};
    ASSERT_TRUE(store->save_judges(day, fewer));
    EXPECT_EQ(store->load_judges(day), fewer);
    // A set-up that cannot stand leaves the one kept.
    JudgeSetup twice = fewer;
    // Judge 3 has the token of judge 2, and the message names judge 3, the later in the list.
    twice.judges.push_back({3, "Олег", token_b, {2}});
    EXPECT_FALSE(store->save_judges(day, twice));
    EXPECT_NE(store->last_error().find("Судья 3"), std::string::npos) << store->last_error();
    EXPECT_EQ(store->load_judges(day), fewer);
}

TEST_F(DayStoreTest, LockedStoreRefusesTheJudgesAndKeepsThoseItHeld) {
    std::unique_ptr<DayStore> store = opened();
    JudgeSetup setup;
    setup.judges = {{1, "Иван", std::string(32, '1'), {1}}};
    ASSERT_TRUE(store->save_judges(day, setup));
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(store_path().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_FALSE(store->save_judges(day, JudgeSetup{}));
    EXPECT_NE(store->last_error().find("база занята другой программой"), std::string::npos)
        << store->last_error();
    // No value can mean unread, as here, or none saved; last_error tells the two apart.
    EXPECT_FALSE(store->load_judges(day).has_value()) << "unread while locked";
    EXPECT_NE(store->last_error().find("база занята другой программой"), std::string::npos);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(store->load_judges(day), setup);
}

}  // namespace
}  // namespace event
