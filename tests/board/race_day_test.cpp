// The race day on the board: the confirmation puts the race on the day's sheet, the standings
// window's penalties and left-out races, the entries window and the start-up import.
#include "board/race_day.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

#include "board/board_menu.h"
#include "board/day_entries_window.h"
#include "board/day_standings_window.h"
#include "event/entries.h"
#include "event/sheet_files.h"
#include "tests/board/scoreboard_fixture.h"

namespace scoreboard_test {
namespace {

// Three boats of the hydro class's final, as the fixture arms it.
const char roster[] =
    "Класс;Группа;Номер;Участник;Клуб\n"
    "Гидро;Финал;1;Анна;Волна\n"
    "Гидро;Финал;2;=Борис;\n";

// Each test starts the race day on the fixture's scoreboard and then drives it the way an official
// would: keys, button clicks, window calls. The results are read back from the day's sheet, its
// book, the windows' tables and the files in the test folder. install() has to come first, because
// the helpers below read through `day`.
class RaceDayTest : public ScoreboardTest {
  protected:
    // Null until install() has run; the tests only borrow the pointer and never delete it.
    board::RaceDay* day = nullptr;

    // The local QFile closes on return, so the bytes are on disk before the path reaches the
    // import. EXPECT is used because ASSERT needs a function that returns void.
    QString write_file(const QString& name, const QByteArray& bytes) {
        const QString path = QDir(folder.path()).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // With no argument the day starts without an entries file to import.
    void install(const QString& entries = {}) { day = board::install_race_day(*form, entries); }

    // A race of the fixture run to its confirmation, boat k crossing laps[k-1] times.
    void run_confirmed(const Parameters& p, std::vector<int> laps) {
        drive_to(Situation::running, p);
        const int32_t start = form->race.race_start_ms.load();
        // Crossings go lap by lap across all boats, as in a real race. Three laps is the ceiling,
        // so a larger value in `laps` would have no effect.
        for (int lap = 1; lap <= 3; ++lap) {
            for (int k = 1; k <= static_cast<int>(laps.size()); ++k) {
                // With {3, 1, 2}, lap 2 is pressed for boats 1 and 3 only, and lap 3 for boat 1
                // alone.
                if (laps[k - 1] < lap) continue;
                // Boats cross 100 ms apart, so those with equal laps have a definite order: on lap
                // 2 boat 1 crosses at start + 40,100 ms and boat 3 at start + 40,300 ms.
                clock.set(start + lap * 20'000 + k * 100);
                press_f_key(k);
                // Waits until this crossing is counted before the clock moves on for the next. A
                // failed ASSERT leaves only this helper; the calling test carries on.
                ASSERT_TRUE(pump_until([&] { return racer(k).laps == lap; }));
            }
        }
        time_up();
        // Taken before the click, since the wait below looks for exactly one race more than this.
        const std::size_t before = day->sheet().races.size();
        form->Button2->click();  // "Подтвердить"
        ASSERT_TRUE(pump_until([&] { return day->sheet().races.size() == before + 1; }))
            << "the day's sheet did not take the confirmed race";
    }
    const event::Ranking& final_of_hydro() {
        // Gives the function something to return by reference after the failure is recorded; its
        // rows are empty, so a size check in the caller fails too.
        static const event::Ranking none;
        for (const event::ClassSheet& c : day->sheet().classes) {
            if (c.class_token == "Eco-hydro") return c.final_ranking;
        }
        ADD_FAILURE() << "no hydro class on the sheet";
        return none;
    }
    QString sheet_path(const std::string& name) {
        return QDir(folder.path()).filePath(QString::fromStdString(name));
    }
};

TEST_F(RaceDayTest, ConfirmationPutsTheRaceOnTheDaysSheetWithItsNames) {
    install(write_file("roster.csv", roster));
    // Laps 3, 1 and 2 give the order boat 1, boat 3, boat 2. Boat 3 has no roster row and gets a
    // name made of its number and group, while the leading "=" of boat 2's name must reach the
    // sheet unchanged.
    run_confirmed({}, {3, 1, 2});
    const event::Ranking& final = final_of_hydro();
    ASSERT_EQ(final.rows.size(), 3u);
    EXPECT_EQ(final.rows[0].name, "Анна");
    EXPECT_EQ(final.rows[0].total_laps, 3);
    EXPECT_EQ(final.rows[1].name, "Гонщик 3, Финал");
    EXPECT_EQ(final.rows[2].name, "=Борис");
    // The sheet beside the protocol, and the race's own table naming its racers.
    const event::Day d = day->day();
    EXPECT_TRUE(QFile::exists(sheet_path(event::final_csv_name("Eco-hydro", d))));
    EXPECT_TRUE(QFile::exists(sheet_path(event::sheet_base_name("Eco-hydro", d) + ".xlsx")));
    // Dropping the four characters of the protocol's extension gives the stem its table shares.
    QFile table(form->protocol_outcome.path.chopped(4) + ".csv");
    ASSERT_TRUE(table.open(QIODevice::ReadOnly));
    const QString csv = QString::fromUtf8(table.readAll());
    EXPECT_TRUE(csv.contains(QStringLiteral("Гонка,Гонщик,Участник,Место")))
        << csv.left(200).toStdString();
    EXPECT_TRUE(csv.contains(QStringLiteral(",1,Анна,1,1,"))) << csv.left(400).toStdString();
}

TEST_F(RaceDayTest, PenaltyFromTheWindowCountsAndCanBeTakenBack) {
    install(write_file("roster.csv", roster));
    run_confirmed({}, {3, 2, 2});
    // The shortcut fires only in an active window, so the key press has to wait for activation.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QTest::keySequence(form.get(), QKeySequence(Qt::CTRL | Qt::Key_I));
    auto* window = form->findChild<board::DayStandingsWindow*>();
    ASSERT_NE(window, nullptr) << "Ctrl+I opened no standings window";
    ASSERT_TRUE(window->isVisible());
    auto* table = window->findChild<QTableWidget*>(QStringLiteral("Final_Eco-hydro"));
    ASSERT_NE(table, nullptr);
    // Анна's heat: place, name, club, group, number, then the heat's laps.
    ASSERT_EQ(table->item(0, 1)->text(), QStringLiteral("Анна"));
    // Stands in for the prompt and must be set before penalize(). The angle brackets and quotes
    // check that a reason is kept and shown as typed.
    window->ask_reason = [] { return QStringLiteral("<буй> \"2\""); };
    // Each call takes one lap. After the first, Анна's 3 laps are 2, level with the others; the
    // second leaves 1 and puts her last.
    window->penalize(table->item(0, 5));
    window->penalize(table->item(0, 5));
    const event::Ranking& final = final_of_hydro();
    ASSERT_EQ(final.rows.size(), 3u);
    EXPECT_EQ(final.rows[2].name, "Анна");  // 3 - 2 laps: behind the two of two laps
    EXPECT_EQ(final.rows[2].penalty_laps, 2);
    EXPECT_EQ(final.rows[2].heats[1].penalties.at(0).reason, "<буй> \"2\"");
    table = window->findChild<QTableWidget*>(QStringLiteral("Final_Eco-hydro"));
    // The cell shows the laps driven and the deduction side by side, not the net 1.
    EXPECT_EQ(table->item(2, 5)->text(), QStringLiteral("3 −2*"));
    EXPECT_TRUE(table->item(2, 5)->toolTip().contains(QStringLiteral("Штраф: минус круг — <буй>")));
    // Loops over a copy, because taking a penalty back changes the very list being walked.
    for (const event::Penalty& p : std::vector<event::Penalty>(day->book().penalties)) {
        window->take_back_penalty(p.id);
    }
    EXPECT_EQ(final_of_hydro().rows[0].name, "Анна");
    EXPECT_EQ(final_of_hydro().rows[0].penalty_laps, 0);
    // Given up: no penalty.
    window->ask_reason = [] { return QString(); };
    // The loop above emptied the book, so an empty list afterwards proves that the null reason
    // added nothing.
    window->penalize(table->item(0, 5));
    EXPECT_TRUE(day->book().penalties.empty());
}

TEST_F(RaceDayTest, RaceLeftOutAndTakenBackAndBestOfSetInTheWindow) {
    install();
    run_confirmed({}, {1, 2, 3});
    day->open_standings();
    auto* window = form->findChild<board::DayStandingsWindow*>();
    ASSERT_NE(window, nullptr);
    // Copied out as a string, so the name outlives the changes the toggles make to the sheet.
    const std::string journal = day->sheet().races.at(0).journal_name;
    window->toggle_left_out(journal);
    // This was the day's only race, so without it no class is left. The race itself stays listed,
    // marked left out, which is what lets the second toggle find it.
    EXPECT_TRUE(day->sheet().classes.empty());
    EXPECT_EQ(day->sheet().races.at(0).use, event::RaceUse::left_out);
    window->toggle_left_out(journal);
    EXPECT_EQ(final_of_hydro().rows.size(), 3u);
    // The class's page opened for printing, through the desktop's viewer.
    QString opened;
    // Catches the path that would go to the desktop's viewer; it has to be in place before the
    // click.
    responder.on_open = [&opened](const QString& path) { opened = path; };
    window->findChild<QPushButton*>(QStringLiteral("OpenSheetPage"))->click();
    EXPECT_EQ(opened, sheet_path(event::sheet_base_name("Eco-hydro", day->day()) + ".html"));
    EXPECT_TRUE(QFile::exists(opened));
    auto* best_of = window->findChild<QSpinBox*>(QStringLiteral("BestOf"));
    ASSERT_NE(best_of, nullptr);
    // The spin box signals only a changed value. The new count must reach both the computed sheet
    // and the stored book.
    best_of->setValue(4);
    EXPECT_EQ(day->sheet().best_of, 4);
    EXPECT_EQ(day->book().best_of, 4);
}

TEST_F(RaceDayTest, BoardMenuOffersBothWindowsWithTheirKeys) {
    install();
    QStringList items;
    // The whole list is compared, so an added, renamed or reordered item fails here. PortableText
    // keeps the shortcut's spelling the same on every platform.
    for (QAction* a : form->board_menu->menu()->actions()) {
        if (!a->isSeparator() && !a->text().isEmpty()) {
            items << a->text() + ' ' + a->shortcut().toString(QKeySequence::PortableText);
        }
    }
    EXPECT_EQ(items, (QStringList{QStringLiteral("Итоги дня… Ctrl+I"),
                                  QStringLiteral("Участники… Ctrl+U")}));
    for (QAction* a : form->board_menu->menu()->actions()) {
        if (a->text() == QStringLiteral("Участники…")) a->trigger();
    }
    auto* entries = form->findChild<board::DayEntriesWindow*>();
    ASSERT_NE(entries, nullptr);
    EXPECT_TRUE(entries->isVisible());
}

TEST_F(RaceDayTest, TornJournalLeavesItsRaceOutWithANoteInTheWindow) {
    install();
    run_confirmed({}, {2, 2, 1});
    const QString journal =
        QDir(folder.path()).filePath(QString::fromStdString(day->sheet().races.at(0).journal_name));
    QFile file(journal);
    // ReadWrite keeps the contents; WriteOnly alone would empty the file before it could be
    // shortened.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Three bytes off the end leave the last record incomplete, as an interrupted write would.
    ASSERT_TRUE(file.resize(file.size() - 3));
    file.close();
    day->open_standings();
    EXPECT_TRUE(day->sheet().classes.empty());
    auto* notes = form->findChild<QLabel*>(QStringLiteral("DayNotes"));
    ASSERT_NE(notes, nullptr);
    EXPECT_TRUE(notes->text().contains(QFileInfo(journal).fileName() +
                                       QStringLiteral(": Заезд не учтён: журнал оборван")))
        << notes->text().toStdString();
}

TEST_F(RaceDayTest, RefusedStartUpImportSaysWhyAndKeepsTheEntries) {
    ::testing::internal::CaptureStderr();
    install(write_file("bad.csv", "Класс,Группа,Номер,Участник\nГидро,Финал,13,Анна\n"));
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("Строка 2: номер «13» вне 1-12"), std::string::npos) << said;
    EXPECT_TRUE(day->book().entries.empty());
}

TEST_F(RaceDayTest, EntriesWindowSavesTheTableAndRefusesADuplicate) {
    install(write_file("roster.csv", roster));
    day->open_entries();
    auto* window = form->findChild<board::DayEntriesWindow*>();
    ASSERT_NE(window, nullptr);
    QTableWidget* entries = window->entries_table();
    ASSERT_EQ(entries->rowCount(), 2);
    // Columns follow the roster: class 0, group 1, number 2, name 3.
    entries->item(1, 3)->setText(QStringLiteral("Борис Б."));
    // save() returns an empty string on success and otherwise the text of the refusal.
    EXPECT_EQ(window->save(), QString());
    EXPECT_EQ(day->book().entries.at(1).name, "Борис Б.");
    // Boat 2 becomes a second number 1 in the same class and group. The message counts table rows
    // from one, and the refused save leaves the stored number at 2.
    entries->item(1, 2)->setText(QStringLiteral("1"));
    EXPECT_TRUE(window->save().contains(QStringLiteral("Строка 2")));
    EXPECT_EQ(day->book().entries.at(1).number, 2);
    // The armed race's racers by name, for whatever calls them.
    arm();
    EXPECT_EQ(board::race_day_entry_name(*form, 1), QStringLiteral("Анна"));
    // A racer without an entry gives an empty string here, unlike the sheet, which makes up a
    // name.
    EXPECT_EQ(board::race_day_entry_name(*form, 3), QString());
}

// A row taken away shortens the entries file the store is rebuilt from: only on the official's
// word.
TEST_F(RaceDayTest, EntriesWindowAsksBeforeTheListGetsShorter) {
    install(write_file("roster.csv", roster));
    day->open_entries();
    auto* window = form->findChild<board::DayEntriesWindow*>();
    ASSERT_NE(window, nullptr);
    const QString backup = QString::fromStdString(event::path_utf8(
        event::entries_export_path(event::utf8_path(day->folder().toStdString()), day->day())));
    QStringList asked;
    bool answer = false;
    // `answer` is captured by reference, so changing it later changes the reply without a new
    // handler.
    responder.on_question = [&](const QString& text) {
        asked << text;
        return answer;
    };
    window->entries_table()->removeRow(1);
    // The official's "no" counts as a refusal: the book and the exported file both keep two
    // entries.
    EXPECT_FALSE(window->save().isEmpty());
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].contains(QStringLiteral("участников 2, сохраняется 1")))
        << asked[0].toStdString();
    EXPECT_EQ(day->book().entries.size(), 2u);
    EXPECT_EQ(event::exported_entries(event::utf8_path(day->folder().toStdString()), day->day()),
              2u);
    answer = true;
    // The row is still missing from the table, so the same save asks a second time and now goes
    // through.
    EXPECT_EQ(window->save(), QString());
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(day->book().entries.size(), 1u);
    EXPECT_TRUE(QFile::exists(backup));
    EXPECT_EQ(event::exported_entries(event::utf8_path(day->folder().toStdString()), day->day()),
              1u);
}

}  // namespace
}  // namespace scoreboard_test
