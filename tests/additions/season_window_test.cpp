// The season on the board: a confirmed race of the season's year ranked on the worker and its
// sheets written, the window's ranking, and the settings saved into the folder's store.
#include "additions/season/season_window.h"

#include <sys/wait.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <cstdio>

#include "additions/race_day/race_day.h"
#include "additions/season/season_addition.h"
#include "season/season_sheet.h"
#include "season/season_store.h"
#include "tests/board/scoreboard_fixture.h"

namespace scoreboard_test {
namespace {

const char roster[] =
    "Класс;Группа;Номер;Участник;Клуб\n"
    "Гидро;Финал;1;Анна;Волна\n"
    "Гидро;Финал;2;Борис;Парус\n";

class SeasonWindowTest : public ScoreboardTest {
  protected:
    void run_confirmed(std::vector<int> laps) {
        drive_to(Situation::running, {});
        const int32_t start = form->race.race_start_ms.load();
        for (int lap = 1; lap <= 3; ++lap) {
            for (int k = 1; k <= static_cast<int>(laps.size()); ++k) {
                if (laps[k - 1] < lap) continue;
                clock.set(start + lap * 20'000 + k * 100);
                press_f_key(k);
                ASSERT_TRUE(pump_until([&] { return racer(k).laps == lap; }));
            }
        }
        time_up();
        form->Button2->click();  // "Подтвердить"
    }
    const season::ClassStandings* hydro(const additions::Season& s) {
        for (const season::ClassStandings& c : s.result().standings.classes) {
            if (c.class_token == "Eco-hydro") return &c;
        }
        return nullptr;
    }
};

TEST_F(SeasonWindowTest, ConfirmedRaceRankedOnTheWorkerAndSheetsWritten) {
    const QString entries = QDir(folder.path()).filePath("roster.csv");
    {
        QFile f(entries);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(roster);
    }
    board::RaceDay* day = board::install_race_day(*form, entries);
    // The roster is read on the race day's thread; the race's files name the boats only once it is.
    ASSERT_TRUE(pump_until([&] { return day->idle(); }));
    additions::Season* season = additions::install_season(*form);
    run_confirmed({3, 1, 2});
    ASSERT_TRUE(pump_until([&] { return !season->busy() && hydro(*season) != nullptr; }, 10000));
    const season::ClassStandings& c = *hydro(*season);
    // Only the named boats are competitors of the season.
    ASSERT_EQ(c.rows.size(), 2u);
    EXPECT_EQ(c.competitors[c.rows[0].competitor].name, "Анна");
    EXPECT_EQ(c.rows[0].points, 100);
    EXPECT_EQ(c.rows[1].points, 82);  // Борис third of the three boats
    const QString sheet = QDir(folder.path())
                              .filePath(QString::fromStdString(season::season_base_name(
                                            "Eco-hydro", season->result().settings.year)) +
                                        ".csv");
    ASSERT_TRUE(pump_until([&] { return QFileInfo::exists(sheet); }));

    season->open_window();
    auto* window = form->findChild<additions::SeasonWindow*>("SeasonWindow");
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(pump_until([&] { return !season->busy(); }));
    auto* ranking = window->findChild<QTableWidget*>("ranking");
    ASSERT_EQ(ranking->rowCount(), 2);
    EXPECT_EQ(ranking->item(0, 1)->text(), QStringLiteral("Анна"));
    EXPECT_EQ(ranking->item(1, 4)->text(), QStringLiteral("82"));

    // The official's points table saved: a store made in the folder, the ranking recomputed.
    window->findChild<QLineEdit*>("points")->setText("10 8 6");
    window->findChild<QPushButton*>("save")->click();
    ASSERT_TRUE(pump_until([&] {
        return !season->busy() && hydro(*season) != nullptr && hydro(*season)->rows[1].points == 6;
    }));
    season::SeasonStore::Opened kept =
        season::SeasonStore::open(std::filesystem::path(folder.path().toStdString()), false);
    ASSERT_NE(kept.store, nullptr) << kept.fault;
    const auto settings = kept.store->settings(season->year());
    ASSERT_TRUE(settings.has_value());
    EXPECT_EQ(settings->points, (std::vector<int32_t>{10, 8, 6}));
    EXPECT_EQ(settings->days.size(), 1u);

    // What the program wrote (the race's page and tables, the day's and the season's sheets) is
    // what ecoboard-sheets makes of the journals and stores.
    ASSERT_TRUE(pump_until([&] { return !season->busy(); }));
    const std::string command =
        std::string("'") + ECOBOARD_SHEETS + "' --check '" + folder.path().toStdString() + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    const int status = pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
    EXPECT_NE(out.find("Проверено файлов: 9,"), std::string::npos) << out;

    // A computation that brings the same season leaves what the official is typing alone.
    auto* points = window->findChild<QLineEdit*>("points");
    points->setText("5 4");
    window->findChild<QSpinBox*>("best_of")->setValue(3);
    season->recompute();
    ASSERT_TRUE(pump_until([&] { return !season->busy(); }));
    EXPECT_EQ(points->text(), QStringLiteral("5 4"));
    EXPECT_EQ(window->findChild<QSpinBox*>("best_of")->value(), 3);
    EXPECT_EQ(ranking->rowCount(), 2);
}

// A season switched on by the confirmation (its module loaded after the event was told) writes
// the season's sheets of that race, as the season that saw the confirmation does.
TEST_F(SeasonWindowTest, SwitchedOnAfterTheConfirmationWritesTheSeasonsSheets) {
    const QString entries = QDir(folder.path()).filePath("roster.csv");
    {
        QFile f(entries);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(roster);
    }
    board::RaceDay* day = board::install_race_day(*form, entries);
    ASSERT_TRUE(pump_until([&] { return day->idle(); }));
    const std::size_t before = day->sheet().races.size();
    run_confirmed({3, 1, 2});
    ASSERT_TRUE(pump_until([&] { return day->idle() && day->sheet().races.size() == before + 1; }));
    const int32_t year = event::day_of(form->race.settings.event_datetime).year;
    const QString sheet =
        QDir(folder.path())
            .filePath(QString::fromStdString(season::season_base_name("Eco-hydro", year)) + ".csv");
    EXPECT_FALSE(QFileInfo::exists(sheet)) << "no season, no season's sheet yet";

    additions::Season* season = additions::install_season(*form);
    ASSERT_TRUE(pump_until([&] { return QFileInfo::exists(sheet); }, 10000))
        << "the confirmed race's season was not written";
    ASSERT_TRUE(pump_until([&] { return !season->busy() && hydro(*season) != nullptr; }));
    const season::ClassStandings& c = *hydro(*season);
    ASSERT_EQ(c.rows.size(), 2u);
    EXPECT_EQ(c.competitors[c.rows[0].competitor].name, "Анна");
}

TEST(SeasonPointsText, Parsed) {
    EXPECT_EQ(additions::points_of_text("100 90, 82;74"), (std::vector<int32_t>{100, 90, 82, 74}));
    EXPECT_TRUE(additions::points_of_text("").empty());
    EXPECT_TRUE(additions::points_of_text("100 x").empty());
    EXPECT_TRUE(additions::points_of_text("-1").empty());
}

}  // namespace
}  // namespace scoreboard_test
