#include "event/day_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "event/entries_csv.h"

namespace event {
namespace {

const Day day{2026, 5, 17};

class DayStoreTest : public ::testing::Test {
  protected:
    std::filesystem::path folder;
    void SetUp() override {
        folder = std::filesystem::path(::testing::TempDir()) /
                 ("day_store_" +
                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override {
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
        std::filesystem::remove_all(folder);
    }
    std::filesystem::path store_path() const { return folder / std::string(store_file_name); }
    std::unique_ptr<DayStore> opened(std::string* note = nullptr) {
        DayStore::Opened o = DayStore::open(folder);
        if (note) *note = o.note;
        return std::move(o.store);
    }
};

const std::vector<Entry> roster = {{"Eco-expert", "Group1", 1, "=Анна", "<b>", "7"},
                                   {"Eco-expert", "Group1", 2, "Борис\n\"Б\"", "", ""}};

TEST_F(DayStoreTest, KeepsTheBookAcrossARestart) {
    {
        std::unique_ptr<DayStore> store = opened();
        ASSERT_TRUE(store);
        ASSERT_TRUE(store->replace_entries(day, roster));
        ASSERT_TRUE(store->replace_overrides(day, {{"Eco-expert", "Group1", "Race2", 2, 1}}));
        ASSERT_TRUE(store->set_best_of(day, 3));
        ASSERT_TRUE(store->add_penalty("a.journal", 1, "буй"));
        ASSERT_TRUE(store->add_penalty("a.journal", 1, "буй"));
        ASSERT_TRUE(store->set_left_out("b.journal", true));
        ASSERT_TRUE(store->set_left_out("c.journal", true));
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
    EXPECT_EQ(store->load({2026, 5, 18}).best_of, default_best_of);
}

TEST_F(DayStoreTest, RefusedListLeavesTheEntriesAsTheyWere) {
    std::unique_ptr<DayStore> store = opened();
    ASSERT_TRUE(store->replace_entries(day, roster));
    std::vector<Entry> twice = roster;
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
    EXPECT_EQ(parse_entries_csv(bytes).entries, roster);
}

TEST_F(DayStoreTest, DamagedStoreSetAsideAndRebuiltFromTheExport) {
    opened()->replace_entries(day, roster);
    std::ofstream(store_path(), std::ios::binary) << std::string(8192, 'z');
    std::string note;
    std::unique_ptr<DayStore> store = opened(&note);
    ASSERT_TRUE(store) << note;
    EXPECT_NE(note.find("повреждена"), std::string::npos) << note;
    EXPECT_TRUE(std::filesystem::exists(folder / (std::string(store_file_name) + ".damaged")));
    EXPECT_EQ(store->load(day).entries, roster);
}

TEST_F(DayStoreTest, LostStoreRebuiltFromTheExport) {
    opened()->replace_entries(day, roster);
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
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_FALSE(store->replace_entries(day, {roster[0]}));
    EXPECT_NE(store->last_error().find("не сохранено"), std::string::npos) << store->last_error();
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(store->load(day).entries, roster);
}

TEST_F(DayStoreTest, ReadOnlyFolderGivesNoStoreAndSaysWhy) {
    if (geteuid() == 0) GTEST_SKIP() << "root writes into a read-only folder";
    std::filesystem::permissions(
        folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    const DayStore::Opened o = DayStore::open(folder);
    EXPECT_FALSE(o.store);
    EXPECT_NE(o.note.find("не открывается"), std::string::npos) << o.note;
}

TEST_F(DayStoreTest, StorePathTakenByAFolderGivesNoStoreAndSaysWhy) {
    std::filesystem::create_directories(store_path());
    const DayStore::Opened o = DayStore::open(folder);
    EXPECT_FALSE(o.store);
    EXPECT_NE(o.note.find("не открывается"), std::string::npos) << o.note;
}

// A writer killed at any moment of a change leaves the store whole with one of the lists it
// committed, never a mixture.
TEST_F(DayStoreTest, KillDuringWritesLeavesAWholeCommittedList) {
    opened();
    for (int round = 0; round < 6; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::unique_ptr<DayStore> store = opened();
            for (int n = 1;; n = n % 12 + 1) {
                std::vector<Entry> list;
                for (int k = 1; k <= n; ++k) {
                    list.push_back({"Eco-mono", "Group3", k, "list " + std::to_string(n), "", ""});
                }
                store->replace_entries(day, list);
            }
        }
        usleep(static_cast<useconds_t>(20'000 + round * 7'000));
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        std::string note;
        std::unique_ptr<DayStore> store = opened(&note);
        ASSERT_TRUE(store);
        EXPECT_EQ(note, "");
        const std::vector<Entry> entries = store->load(day).entries;
        const int n = static_cast<int>(entries.size());
        for (const Entry& e : entries) EXPECT_EQ(e.name, "list " + std::to_string(n));
    }
}

}  // namespace
}  // namespace event
