/*
 * Checks that season settings and same-person decisions survive on disk. The tests open the store
 * in a fresh folder, once with leave to create it and once without, save and decide, then close
 * and open again to read back. They also give it a file that is no database and expect a fault
 * with the file left untouched.
 */
#include "season/season_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

class SeasonStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The seed and the test's name together keep the folders of different tests apart.
        folder_ = std::filesystem::temp_directory_path() /
                  ("season_store_test_" +
                   std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    std::filesystem::path store_file() const { return folder_ / "season.sqlite"; }
    std::string bytes(const std::filesystem::path& p) const {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::filesystem::path folder_;
};

TEST_F(SeasonStoreTest, ReadingAloneMakesNoStore) {
    // The second argument is the leave to create a store. Without it a missing store is no fault:
    // both the store and the fault are empty, and a caller must tell the two cases apart.
    const season::SeasonStore::Opened opened = season::SeasonStore::open(folder_, false);
    EXPECT_EQ(opened.store, nullptr);
    EXPECT_TRUE(opened.fault.empty());
    EXPECT_TRUE(std::filesystem::is_empty(folder_));
}

TEST_F(SeasonStoreTest, SettingsAndDecisionsKeptAcrossReopening) {
    season::SeasonSettings s;
    s.year = 2026;
    s.days = {{{2026, 5, 17}, "", 1}, {{2026, 6, 21}, "/srv/другая папка", 2}};
    s.best_of = 3;
    s.min_days = 2;
    s.points = {25, 18, 15};
    {
        // The inner block closes this store, so what is read below comes from the disk and not
        // from memory.
        season::SeasonStore::Opened opened = season::SeasonStore::open(folder_, true);
        ASSERT_NE(opened.store, nullptr) << opened.fault;
        // No unfinished file may stay beside the store once it has opened.
        EXPECT_FALSE(std::filesystem::exists(folder_ / "season.sqlite.part"));
        // A year never saved gives nullopt, not default settings.
        EXPECT_EQ(opened.store->settings(2026), std::nullopt);
        ASSERT_TRUE(opened.store->save(s)) << opened.store->last_error();
        ASSERT_TRUE(opened.store->decide({{"Петров И.", "Парус"}, {"Петров Иван", "Парус"}, true}));
        ASSERT_TRUE(opened.store->decide({{"Сёмин", "Волна"}, {"Семин", "Волна"}, true}));
        // Asked the other way round, the later word replaces the earlier.
        ASSERT_TRUE(opened.store->decide({{"Семин", "Волна"}, {"Сёмин", "Волна"}, false}));
    }
    // Without leave to create, an existing store still opens, and it can be written to, as the
    // save further down shows.
    season::SeasonStore::Opened again = season::SeasonStore::open(folder_, false);
    ASSERT_NE(again.store, nullptr) << again.fault;
    EXPECT_EQ(again.store->settings(2026), s);
    EXPECT_EQ(again.store->years(), std::vector<int32_t>{2026});
    const std::vector<season::Decision> kept = again.store->decisions();
    // Three decisions were given, two of them on one pair, whichever way round it was named. The
    // later one stands, with its own order of names.
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0], (season::Decision{{"Петров И.", "Парус"}, {"Петров Иван", "Парус"}, true}));
    EXPECT_EQ(kept[1], (season::Decision{{"Семин", "Волна"}, {"Сёмин", "Волна"}, false}));
    // A season saved again replaces its days and points whole.
    s.days.pop_back();
    s.points = {10};
    ASSERT_TRUE(again.store->save(s));
    // Fewer days and points than before: rows left over from the first save would make this
    // differ.
    EXPECT_EQ(again.store->settings(2026), s);
}

TEST_F(SeasonStoreTest, DamagedOrForeignStoreRefusedAndLeftAsItIs) {
    const std::string junk = "not a database, but someone's settings";
    std::ofstream(store_file(), std::ios::binary) << junk;
    // An empty string means the store is in order; anything else is the fault.
    EXPECT_NE(season::SeasonStore::check(folder_), "");
    season::SeasonStore::Opened opened = season::SeasonStore::open(folder_, true);
    EXPECT_EQ(opened.store, nullptr);
    EXPECT_NE(opened.fault.find("повреждена"), std::string::npos) << opened.fault;
    // Leave to create does not extend to replacing a file that is already there.
    EXPECT_EQ(bytes(store_file()), junk);

    std::filesystem::remove(store_file());
    // The store opened here is a temporary, closed again before check looks at the file.
    ASSERT_NE(season::SeasonStore::open(folder_, true).store, nullptr);
    EXPECT_EQ(season::SeasonStore::check(folder_), "");
}

}  // namespace
