// The entries window on a new race day: the last race day's list offered, taken as a copy.
#include "additions/race_day/day_entries_window.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTableWidget>

#include "additions/race_day/previous_entries.h"
#include "additions/race_day/race_day.h"
#include "event/day_store.h"
#include "tests/board/scoreboard_fixture.h"

namespace scoreboard_test {
namespace {

const event::Day first_day{2026, 5, 16};
const event::Day second_day{2026, 5, 17};
const event::Day new_day{2026, 5, 24};

class NewRaceDay : public ScoreboardTest {
  protected:
    board::RaceDay* day = nullptr;
    const std::vector<event::Entry> earlier = {{"Eco-hydro", "Group1", 1, "Анна", "Волна", ""},
                                               {"Eco-hydro", "Group1", 2, "Борис", "", ""}};
    const std::vector<event::Entry> latest = {{"Eco-expert", "Group2", 3, "Вера", "", "7"}};

    void SetUp() override {
        ScoreboardTest::SetUp();
        day = board::install_race_day(*form, {});
    }
    // The store's work is the race day's thread's: waited for before anything is looked at.
    void settle() {
        ASSERT_TRUE(pump_until([&] { return day->idle(); }));
    }
    void show_day(const event::Day& d) {
        day->set_day(d);
        settle();
    }
    void keep(const std::vector<event::Entry>& entries,
              event::FewerEntries fewer = event::FewerEntries::refuse) {
        ASSERT_EQ(day->set_entries(entries, fewer), QString());
        settle();
    }
    board::DayEntriesWindow* open_on(const event::Day& d) {
        show_day(d);
        day->open_entries();
        return form->findChild<board::DayEntriesWindow*>();
    }
    std::filesystem::path folder_path() const {
        return event::utf8_path(day->folder().toStdString());
    }
};

TEST_F(NewRaceDay, OffersTheLastRaceDaysEntriesAndTakesACopy) {
    show_day(first_day);
    keep(earlier);
    show_day(second_day);
    keep(latest);

    board::DayEntriesWindow* window = open_on(new_day);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->entries_table()->rowCount(), 0) << "a new day starts empty";
    QPushButton* take = window->take_previous_button();
    ASSERT_FALSE(take->isHidden());
    EXPECT_EQ(take->text(), QStringLiteral("Взять участников с 17-05-2026"));
    take->click();
    settle();
    EXPECT_EQ(day->book().entries, latest);
    EXPECT_EQ(window->entries_table()->rowCount(), 1);
    EXPECT_TRUE(take->isHidden()) << "offered only while the day has none";

    // Copied, not shared: a change on the new day leaves the old one as it was.
    window->entries_table()->item(0, 3)->setText(QStringLiteral("Вера В."));
    ASSERT_EQ(window->save(), QString());
    settle();
    EXPECT_EQ(day->book().entries.at(0).name, "Вера В.");
    show_day(second_day);
    EXPECT_EQ(day->book().entries, latest);
}

TEST_F(NewRaceDay, NotOfferedWithoutAnEarlierDayWithEntries) {
    // A later day's list is no earlier race day, and an emptied one gives nothing.
    show_day(new_day);
    keep(latest);
    show_day(first_day);
    keep(earlier);
    keep({}, event::FewerEntries::agreed);
    board::DayEntriesWindow* window = open_on(second_day);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->take_previous_button()->isHidden());
    // A day with entries of its own is not offered another's.
    board::DayEntriesWindow* again = open_on(new_day);
    EXPECT_TRUE(again->take_previous_button()->isHidden());
    EXPECT_EQ(again->entries_table()->rowCount(), 1);
}

TEST_F(NewRaceDay, PreviousEntriesSkipFilesNotNamedByTheStore) {
    show_day(first_day);
    keep(earlier);
    // Files a person left beside them: another spelling of a date, a damaged list.
    for (const char* name : {"Участники 1-5-2026.csv", "Участники 20-05-2026.csv"}) {
        QFile file(QDir(day->folder()).filePath(QString::fromUtf8(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not,a,list\n");
    }
    const auto found = board::previous_entries(folder_path(), new_day);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->day, first_day);
    EXPECT_EQ(found->entries, earlier);
    EXPECT_FALSE(board::previous_entries(folder_path(), first_day).has_value());
}

}  // namespace
}  // namespace scoreboard_test
