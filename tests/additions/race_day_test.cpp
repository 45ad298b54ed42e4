// The race day on the board: the confirmation puts the race on the day's sheet, the standings
// window's penalties and left-out races, the entries window and the start-up import.
#include "additions/race_day/race_day.h"

#include <sqlite3.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "additions/race_day/day_entries_window.h"
#include "additions/race_day/day_judges_store.h"
#include "additions/race_day/day_standings_window.h"
#include "additions/race_day/race_entries.h"
#include "board/board_menu.h"
#include "event/day_store.h"
#include "event/entries.h"
#include "event/sheet_columns.h"
#include "event/sheet_files.h"
#include "platform/core/clock.h"
#include "tests/board/scoreboard_fixture.h"

namespace scoreboard_test {
namespace {

// Three boats of the hydro class's final, as the fixture arms it.
const char roster[] =
    "Класс;Группа;Номер;Участник;Клуб\n"
    "Гидро;Финал;1;Анна;Волна\n"
    "Гидро;Финал;2;=Борис;\n";

class RaceDayTest : public ScoreboardTest {
  protected:
    board::RaceDay* day = nullptr;

    QString write_file(const QString& name, const QByteArray& bytes) {
        const QString path = QDir(folder.path()).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    void install(const QString& entries = {}) {
        day = board::install_race_day(*form, entries);
        settle();
    }
    // The race day's thread has answered every job posted.
    void settle() {
        // A bound for a hang, not for speed: every save is a transaction synced to the disk, and
        // a disk busy with other writers can take a second for a few of them.
        ASSERT_TRUE(pump_until([&] { return day->idle(); }, 30'000))
            << "the race day's thread hangs";
    }

    // A race of the fixture run to its confirmation, boat k crossing laps[k-1] times.
    void run_confirmed(const Parameters& p, std::vector<int> laps) {
        const std::size_t before = day->sheet().races.size();
        run_to_confirmation(p, laps);
        ASSERT_TRUE(pump_until([&] { return day->sheet().races.size() == before + 1; }))
            << "the day's sheet did not take the confirmed race";
    }
    // The same race confirmed, with or without a race day on the board.
    void run_to_confirmation(const Parameters& p, std::vector<int> laps) {
        drive_to(Situation::running, p);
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
    const event::Ranking& final_of_hydro() {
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
    // The store as another program finds it on the disk.
    event::DayBook stored_book() {
        event::DayStore::Opened opened =
            event::DayStore::open(event::utf8_path(folder.path().toStdString()));
        EXPECT_NE(opened.store, nullptr) << opened.note;
        return opened.store != nullptr ? opened.store->load(day->day()) : event::DayBook{};
    }
    std::vector<event::Entry> entries_named(const std::string& name) {
        return {{"Eco-hydro", "Final", 1, name, "", ""}};
    }
};

// Another connection holding the store's write lock, as a second program would.
class StoreLock {
  public:
    explicit StoreLock(const QString& folder) {
        const std::string path = (folder + "/race-day.sqlite").toStdString();
        EXPECT_EQ(sqlite3_open(path.c_str(), &db_), SQLITE_OK);
        sqlite3_busy_timeout(db_, 10'000);
        EXPECT_EQ(sqlite3_exec(db_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db_);
    }
    void release() {
        if (db_ == nullptr) return;
        sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db_);
        db_ = nullptr;
    }
    ~StoreLock() { release(); }

  private:
    sqlite3* db_ = nullptr;
};

TEST_F(RaceDayTest, ConfirmationPutsTheRaceOnTheDaysSheetWithItsNames) {
    install(write_file("roster.csv", roster));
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
    QFile table(form->protocol_outcome.path.chopped(4) + ".csv");
    ASSERT_TRUE(table.open(QIODevice::ReadOnly));
    const QString csv = QString::fromUtf8(table.readAll());
    EXPECT_TRUE(csv.contains(QStringLiteral("Гонка,Гонщик,Участник,Место")))
        << csv.left(200).toStdString();
    EXPECT_TRUE(csv.contains(QStringLiteral(",1,Анна,1,1,"))) << csv.left(400).toStdString();
}

// A race day switched on by the confirmation (its module loaded after the event was told), or
// later while the confirmed race is still on the board, writes that race's sheet once, as the
// race day that followed the confirmation would have.
TEST_F(RaceDayTest, SwitchedOnAfterTheConfirmationWritesThatRacesSheet) {
    run_to_confirmation({}, {3, 1, 2});
    ASSERT_TRUE(pump_until([&] { return !form->protocol_outcome.path.isEmpty(); }));
    pump_for(50);
    const std::string final_csv =
        event::final_csv_name("Eco-hydro", event::day_of(platform::local_datetime()));
    EXPECT_FALSE(QFile::exists(sheet_path(final_csv))) << "no race day, no sheet yet";

    day = board::install_race_day(*form, {});
    int written = 0;
    QObject::connect(day, &board::RaceDay::sheet_written, [&](uint64_t, const QStringList& failed) {
        ++written;
        EXPECT_TRUE(failed.isEmpty()) << failed.join(' ').toStdString();
    });
    ASSERT_TRUE(pump_until([&] { return written > 0 && day->idle(); }))
        << "the confirmed race's sheet was not written";
    pump_for(100);
    EXPECT_EQ(written, 1);
    EXPECT_EQ(day->sheet().races.size(), 1u);
    const event::Ranking& final = final_of_hydro();
    ASSERT_EQ(final.rows.size(), 3u);
    EXPECT_EQ(final.rows[0].total_laps, 3);
    EXPECT_TRUE(QFile::exists(sheet_path(final_csv)));
    EXPECT_TRUE(
        QFile::exists(sheet_path(event::sheet_base_name("Eco-hydro", day->day()) + ".xlsx")));
}

// The judges' room keeps today's set-up through the shelf's store: read back once for whoever
// asked and still lives, nothing where the day keeps none.
TEST_F(RaceDayTest, JudgesStoreKeepsTodaysSetUpForTheJudgesRoom) {
    install();
    auto* store = new board::DayJudgesStore(*day);
    QObject context;
    std::vector<event::JudgeSetup> kept;
    const auto keep = [&kept](const event::JudgeSetup& setup) { kept.push_back(setup); };
    store->load_judges(&context, keep);
    settle();
    pump_for(20);
    EXPECT_TRUE(kept.empty()) << "the day keeps no set-up yet";

    event::JudgeSetup setup;
    setup.judges = {{1, "Иван", std::string(32, 'c'), {1, 2}}};
    setup.keyboard.fill(false);
    store->save_judges(setup);
    settle();
    EXPECT_EQ(day->status(), QStringLiteral("Сохранено."));

    auto* gone = new QObject;
    store->load_judges(gone, keep);
    delete gone;
    store->load_judges(&context, keep);
    // Another reading's answer is not this one's.
    const event::Day today = day->day();
    day->load_judges(today);
    settle();
    pump_for(20);
    ASSERT_EQ(kept.size(), 1u) << "told once, and only while its context lives";
    EXPECT_EQ(kept[0], setup);
    event::DayStore::Opened opened =
        event::DayStore::open(event::utf8_path(folder.path().toStdString()));
    ASSERT_NE(opened.store, nullptr);
    EXPECT_EQ(opened.store->load_judges(today), setup);
}

TEST_F(RaceDayTest, PenaltyFromTheWindowCountsAndCanBeTakenBack) {
    install(write_file("roster.csv", roster));
    run_confirmed({}, {3, 2, 2});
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
    // The question names the competitor and the heat.
    QString title, label;
    QTimer::singleShot(0, window, [&] {
        if (auto* box = qobject_cast<QInputDialog*>(QApplication::activeModalWidget())) {
            title = box->windowTitle();
            label = box->labelText();
            box->reject();
        }
    });
    window->penalize(table->item(0, 5));
    EXPECT_EQ(title, QStringLiteral("Штраф: минус круг"));
    EXPECT_EQ(label, QStringLiteral("Анна — Финал, заезд 1\nПричина:"));
    EXPECT_TRUE(day->book().penalties.empty()) << "the question given up";
    window->ask_reason = [] { return QStringLiteral("<буй> \"2\""); };
    window->penalize(table->item(0, 5));
    window->penalize(table->item(0, 5));
    settle();
    const event::Ranking& final = final_of_hydro();
    ASSERT_EQ(final.rows.size(), 3u);
    EXPECT_EQ(final.rows[2].name, "Анна");  // 3 - 2 laps: behind the two of two laps
    EXPECT_EQ(final.rows[2].penalty_laps, 2);
    EXPECT_EQ(final.rows[2].heats[1].penalties.at(0).reason, "<буй> \"2\"");
    table = window->findChild<QTableWidget*>(QStringLiteral("Final_Eco-hydro"));
    EXPECT_EQ(table->item(2, 5)->text(), QStringLiteral("3 −2*"));
    EXPECT_TRUE(table->item(2, 5)->toolTip().contains(QStringLiteral("Штраф: минус круг — <буй>")));
    for (const event::Penalty& p : std::vector<event::Penalty>(day->book().penalties)) {
        window->take_back_penalty(p.id);
    }
    settle();
    EXPECT_EQ(final_of_hydro().rows[0].name, "Анна");
    EXPECT_EQ(final_of_hydro().rows[0].penalty_laps, 0);
    // Given up: no penalty.
    window->ask_reason = [] { return QString(); };
    table = window->findChild<QTableWidget*>(QStringLiteral("Final_Eco-hydro"));
    ASSERT_NE(table, nullptr);
    window->penalize(table->item(0, 5));
    settle();
    EXPECT_TRUE(day->book().penalties.empty());
}

// The window's table reads the sheet's columns: under each heading the cell they give.
TEST_F(RaceDayTest, WindowPutsUnderEachHeadingTheSheetsCell) {
    install(write_file("roster.csv", roster));
    run_confirmed({}, {3, 2, 4});
    day->open_standings();
    auto* window = form->findChild<board::DayStandingsWindow*>();
    ASSERT_NE(window, nullptr);
    window->ask_reason = [] { return QStringLiteral("буй"); };
    auto* table = window->findChild<QTableWidget*>(QStringLiteral("Final_Eco-hydro"));
    ASSERT_NE(table, nullptr);
    window->penalize(table->item(0, 5));
    settle();
    table = window->findChild<QTableWidget*>(QStringLiteral("Final_Eco-hydro"));
    ASSERT_NE(table, nullptr);
    const event::Ranking& final = final_of_hydro();
    const std::vector<event::SheetColumn> columns = event::sheet_table(final.heats);
    ASSERT_EQ(table->columnCount(), static_cast<int>(columns.size()));
    ASSERT_EQ(table->rowCount(), static_cast<int>(final.rows.size()));
    bool marked = false;
    for (int c = 0; c < table->columnCount(); ++c) {
        const event::SheetColumn& column = columns[static_cast<std::size_t>(c)];
        EXPECT_EQ(table->horizontalHeaderItem(c)->text().replace(QStringLiteral(",\n"),
                                                                 QStringLiteral(", ")),
                  QString::fromStdString(column.heading));
        for (int r = 0; r < table->rowCount(); ++r) {
            const event::SheetCell cell = column.cell(final.rows[static_cast<std::size_t>(r)]);
            EXPECT_EQ(table->item(r, c)->text(), QString::fromStdString(cell.text + cell.marks))
                << column.heading << ", row " << r;
            marked = marked || !cell.marks.empty();
        }
    }
    EXPECT_TRUE(marked) << "a heat's penalty and count shown";
}

TEST_F(RaceDayTest, RaceLeftOutAndTakenBackAndBestOfSetInTheWindow) {
    install();
    run_confirmed({}, {1, 2, 3});
    day->open_standings();
    auto* window = form->findChild<board::DayStandingsWindow*>();
    ASSERT_NE(window, nullptr);
    const std::string journal = day->sheet().races.at(0).journal_name;
    window->toggle_left_out(journal);
    settle();
    EXPECT_TRUE(day->sheet().classes.empty());
    EXPECT_EQ(day->sheet().races.at(0).use, event::RaceUse::left_out);
    window->toggle_left_out(journal);
    settle();
    EXPECT_EQ(final_of_hydro().rows.size(), 3u);
    // The class's page opened for printing, through the desktop's viewer.
    QString opened;
    responder.on_open = [&opened](const QString& path) { opened = path; };
    window->findChild<QPushButton*>(QStringLiteral("OpenSheetPage"))->click();
    settle();
    EXPECT_EQ(opened, sheet_path(event::sheet_base_name("Eco-hydro", day->day()) + ".html"));
    EXPECT_TRUE(QFile::exists(opened));
    auto* best_of = window->findChild<QSpinBox*>(QStringLiteral("BestOf"));
    ASSERT_NE(best_of, nullptr);
    best_of->setValue(4);
    settle();
    EXPECT_EQ(day->sheet().best_of, 4);
    EXPECT_EQ(day->book().best_of, 4);
}

TEST_F(RaceDayTest, BoardMenuOffersBothWindowsWithTheirKeys) {
    install();
    QStringList items;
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
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.resize(file.size() - 3));
    file.close();
    day->open_standings();
    settle();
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
    entries->item(1, 3)->setText(QStringLiteral("Борис Б."));
    EXPECT_EQ(window->save(), QString());
    settle();
    EXPECT_EQ(day->book().entries.at(1).name, "Борис Б.");
    entries->item(1, 2)->setText(QStringLiteral("1"));
    EXPECT_TRUE(window->save().contains(QStringLiteral("Строка 2")));
    settle();
    EXPECT_EQ(day->book().entries.at(1).number, 2);
    // The armed race's racers by name, for whatever calls them.
    arm();
    settle();
    EXPECT_EQ(board::race_day_entry_name(*form, 1), QStringLiteral("Анна"));
    EXPECT_EQ(board::race_day_entry_name(*form, 3), QString());
}

// The transponders are typed in the window as the decoder names them, kept upper case, refused
// when not hexadecimal or when two competitors of a group would carry one; the armed race's
// boats then carry them, a heat's override moving the transponder with its competitor.
TEST_F(RaceDayTest, EntriesWindowEditsTheTranspondersTheArmedBoatsCarry) {
    install(write_file("roster.csv", roster));
    day->open_entries();
    auto* window = form->findChild<board::DayEntriesWindow*>();
    ASSERT_NE(window, nullptr);
    QTableWidget* entries = window->entries_table();
    ASSERT_EQ(entries->columnCount(), 7);
    EXPECT_EQ(entries->horizontalHeaderItem(6)->text(), QStringLiteral("Транспондер"));
    entries->item(0, 6)->setText(QStringLiteral(" 1a "));
    entries->item(1, 6)->setText(QStringLiteral("2B"));
    EXPECT_EQ(window->save(), QString());
    settle();
    EXPECT_EQ(day->book().entries.at(0).transponder, "1A");
    EXPECT_EQ(stored_book().entries.at(1).transponder, "2B");
    window->load();
    EXPECT_EQ(entries->item(0, 6)->text(), QStringLiteral("1A"));

    entries->item(1, 6)->setText(QStringLiteral("01A"));
    const QString twice = window->save();
    EXPECT_TRUE(
        twice.contains(QStringLiteral("Строка 2: транспондер 01A уже у участника строки 1")))
        << twice.toStdString();
    entries->item(1, 6)->setText(QStringLiteral("2Z"));
    EXPECT_TRUE(window->save().contains(QStringLiteral("«2Z»")));
    settle();
    EXPECT_EQ(stored_book().entries.at(1).transponder, "2B") << "a refused table keeps nothing";

    // The fixture arms the hydro final's first heat, three boats.
    ASSERT_EQ(day->set_overrides({{"Eco-hydro", "Final", "Race1", 3, 2}}), QString());
    settle();
    arm();
    settle();
    EXPECT_EQ(board::boat_entry(*form, 1).transponder, QStringLiteral("1A"));
    EXPECT_EQ(board::boat_entry(*form, 2).transponder, QString()) << "its competitor is on 3";
    EXPECT_EQ(board::boat_entry(*form, 3).transponder, QStringLiteral("2B"));
    EXPECT_EQ(board::boat_entry(*form, 3).name, QStringLiteral("=Борис"));
}

// An import is kept on the race day's thread after the entries window has filled itself: the
// window shows the imported table once it is kept, so that "Сохранить" cannot put back the old.
TEST_F(RaceDayTest, EntriesWindowShowsAnImportOnceKept) {
    install(write_file("roster.csv", roster));
    day->open_entries();
    auto* window = form->findChild<board::DayEntriesWindow*>();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->entries_table()->rowCount(), 2);
    const QString three =
        write_file("three.csv",
                   "Класс;Группа;Номер;Участник\n"
                   "Гидро;Финал;1;Анна\nГидро;Финал;2;Борис\nГидро;Финал;3;Вера\n");
    EXPECT_EQ(day->import_entries(three), QString());
    window->load();  // as the window's own import does at once
    settle();
    ASSERT_EQ(window->entries_table()->rowCount(), 3);
    EXPECT_EQ(window->entries_table()->item(2, 3)->text(), QStringLiteral("Вера"));
    EXPECT_EQ(window->save(), QString());
    settle();
    EXPECT_EQ(stored_book().entries.size(), 3u);
}

// A save waits on the race day's thread for a store another program has locked: the board keeps
// counting keys and serving its events meanwhile, the windows say "сохраняется…", and the
// store's refusal comes back and is said; once the lock is gone the same save is kept.
TEST_F(RaceDayTest, SaveAgainstALockedStoreLeavesTheBoardFreeAndSaysWhatCameOfIt) {
    install(write_file("roster.csv", roster));
    day->open_standings();
    day->open_entries();
    settle();
    auto* standings = form->findChild<board::DayStandingsWindow*>();
    auto* entries = form->findChild<board::DayEntriesWindow*>();
    ASSERT_NE(standings, nullptr);
    ASSERT_NE(entries, nullptr);
    auto* status = standings->findChild<QLabel*>(QStringLiteral("DaySaveStatus"));
    ASSERT_NE(status, nullptr);
    drive_to(Situation::running);

    int ticks_while_saving = 0;
    QTimer tick;
    tick.setInterval(2);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (day->saving()) ++ticks_while_saving;
    });
    tick.start();
    StoreLock lock(folder.path());
    EXPECT_EQ(day->set_best_of(4), QString());  // posted, not waited for
    EXPECT_TRUE(day->saving());
    EXPECT_EQ(status->text(), QStringLiteral("сохраняется…"));
    EXPECT_EQ(entries->windowTitle(), QStringLiteral("Участники — сохраняется…"));
    // A key pressed while the save waits is counted and shown before the store answers.
    clock.set(form->race.race_start_ms.load() + 20'000);
    press_f_key(1);
    EXPECT_TRUE(pump_until([&] { return racer(1).laps == 1 || !day->saving(); }));
    EXPECT_EQ(racer(1).laps, 1);
    EXPECT_TRUE(day->saving()) << "the save came back before the key's lap: the store was free";
    ASSERT_TRUE(pump_until([&] { return !day->saving(); }, 30'000));
    EXPECT_GT(ticks_while_saving, 0) << "no event was served while the save was pending";
    settle();
    // The store's busy wait is over: refused, said in the window and in a message.
    EXPECT_TRUE(status->text().startsWith(QStringLiteral("Изменение не сохранено")))
        << status->text().toStdString();
    EXPECT_EQ(entries->windowTitle(), QStringLiteral("Участники"));
    ASSERT_FALSE(messages.empty());
    EXPECT_TRUE(messages.back().contains(QStringLiteral("Изменение не сохранено")));
    EXPECT_EQ(day->book().best_of, event::default_best_of);
    lock.release();
    day->set_best_of(4);
    settle();
    EXPECT_EQ(status->text(), QStringLiteral("Сохранено."));
    EXPECT_EQ(day->book().best_of, 4);
    EXPECT_EQ(stored_book().best_of, 4);
    tick.stop();
}

// The judges' set-up goes to the store and comes back on the race day's thread, the answers on
// the UI thread in the order asked; a save that cannot stand is refused and said.
TEST_F(RaceDayTest, JudgesSavedAndReadBackOffTheBoardsThread) {
    install();
    struct Loaded {
        uint64_t seq;
        event::Day day;
        std::optional<event::JudgeSetup> setup;
        QString said;
    };
    std::vector<Loaded> loaded;
    std::vector<std::pair<uint64_t, bool>> saved;
    QObject::connect(day, &board::RaceDay::judges_loaded,
                     [&](uint64_t seq, const event::Day& d,
                         const std::optional<event::JudgeSetup>& setup, const QString& said) {
                         loaded.push_back({seq, d, setup, said});
                     });
    QObject::connect(day, &board::RaceDay::judges_saved,
                     [&](uint64_t seq, bool ok, const QString&) { saved.emplace_back(seq, ok); });
    const event::Day today = day->day();
    const event::Day other{today.year + 1, today.month, today.day};

    // Reading alone makes no store in a folder without one.
    const uint64_t none = day->load_judges(today);
    settle();
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].seq, none);
    EXPECT_FALSE(loaded[0].setup.has_value());
    EXPECT_FALSE(QFileInfo::exists(QDir(folder.path()).filePath("race-day.sqlite")));

    event::JudgeSetup setup;
    setup.judges = {{1, "Иван", std::string(32, 'c'), {1, 2}}, {2, "", std::string(32, 'd'), {3}}};
    setup.keyboard.fill(false);
    setup.majority = true;
    const uint64_t save = day->save_judges(today, setup);
    EXPECT_NE(save, 0u);
    EXPECT_TRUE(day->saving()) << "posted, not waited for";
    const uint64_t read = day->load_judges(today);
    const uint64_t read_other = day->load_judges(other);
    settle();
    EXPECT_EQ(saved, (std::vector<std::pair<uint64_t, bool>>{{save, true}}));
    EXPECT_EQ(day->status(), QStringLiteral("Сохранено."));
    // Read after the save before it; the other day has none.
    ASSERT_EQ(loaded.size(), 3u);
    EXPECT_EQ(loaded[1].seq, read);
    EXPECT_EQ(loaded[1].day, today);
    EXPECT_EQ(loaded[1].setup, setup);
    EXPECT_EQ(loaded[2].seq, read_other);
    EXPECT_EQ(loaded[2].day, other);
    EXPECT_FALSE(loaded[2].setup.has_value());

    event::JudgeSetup twice = setup;
    twice.judges[1].number = 1;
    const uint64_t refused = day->save_judges(today, twice);
    settle();
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[1], std::make_pair(refused, false));
    EXPECT_TRUE(day->status().contains(QStringLiteral("номер уже занят")))
        << day->status().toStdString();
    event::DayStore::Opened opened =
        event::DayStore::open(event::utf8_path(folder.path().toStdString()));
    ASSERT_NE(opened.store, nullptr);
    EXPECT_EQ(opened.store->load_judges(today), setup);
}

// Saves made faster than the thread takes them are kept in their order; the window shows only
// ever newer states, and the standings are not computed once per save.
TEST_F(RaceDayTest, SavesKeepTheirOrderAndTheStandingsFollowOnlyTheNewest) {
    install(write_file("roster.csv", roster));
    day->open_standings();
    settle();
    std::vector<int> shown;
    QObject::connect(day, &board::RaceDay::changed, [&] {
        const auto& e = day->book().entries;
        shown.push_back(e.size() == 1 ? std::stoi(e[0].name.substr(1)) : 0);
    });
    constexpr int saves = 20;
    for (int k = 1; k <= saves; ++k) {
        day->set_entries(entries_named("v" + std::to_string(k)));
        day->set_best_of(1 + k % event::max_best_of);
    }
    settle();
    EXPECT_EQ(day->status(), QStringLiteral("Сохранено."));
    ASSERT_FALSE(shown.empty());
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end())) << "an older state came after a newer";
    EXPECT_EQ(shown.back(), saves);
    EXPECT_LT(shown.size(), static_cast<std::size_t>(saves)) << "the standings were not coalesced";
    const event::DayBook stored = stored_book();
    ASSERT_EQ(stored.entries.size(), 1u);
    EXPECT_EQ(stored.entries[0].name, "v" + std::to_string(saves));
    EXPECT_EQ(stored.best_of, 1 + saves % event::max_best_of);
    EXPECT_EQ(day->book(), stored);
    auto* best_of = form->findChild<QSpinBox*>(QStringLiteral("BestOf"));
    ASSERT_NE(best_of, nullptr);
    EXPECT_EQ(best_of->value(), stored.best_of);
}

// The program ends with saves still on their way: each of them reaches the store.
TEST_F(RaceDayTest, ExitWithSavesPendingMakesEveryOne) {
    install(write_file("roster.csv", roster));
    constexpr int saves = 12;
    for (int k = 1; k <= saves; ++k) {
        // One entry where the roster had two: the official agreed to the shorter list.
        day->set_entries(entries_named("v" + std::to_string(k)), event::FewerEntries::agreed);
        day->add_penalty("some.journal", 1, QString::number(k));
    }
    ASSERT_TRUE(day->saving());
    // The board and its race day go, as after "Выход".
    form->shutdown_workers();
    form5.reset();
    form6.reset();
    form.reset();
    day = nullptr;
    event::DayStore::Opened opened =
        event::DayStore::open(event::utf8_path(folder.path().toStdString()));
    ASSERT_NE(opened.store, nullptr) << opened.note;
    const event::DayBook stored = opened.store->load(event::day_of(platform::local_datetime()));
    ASSERT_EQ(stored.entries.size(), 1u);
    EXPECT_EQ(stored.entries[0].name, "v" + std::to_string(saves));
    ASSERT_EQ(stored.penalties.size(), static_cast<std::size_t>(saves));
    for (int k = 1; k <= saves; ++k) {
        EXPECT_EQ(stored.penalties[static_cast<std::size_t>(k - 1)].reason, std::to_string(k));
    }
    // A board again for the fixture to close.
    form = std::make_unique<TForm1>();
    form6 = std::make_unique<TForm6>();
    form5 = std::make_unique<TForm5>();
}

// A class whose only race is left out has no sheet: its page, workbook and table go from the
// folder (and so from the published results), and come back with the race; a file of the same
// kind of name that the program did not write stays. "Записать итоги" writes what is shown.
TEST_F(RaceDayTest, ClassWithoutACountedRaceHasNoSheetFiles) {
    install(write_file("roster.csv", roster));
    run_confirmed({}, {1, 2, 3});
    settle();
    const event::Day d = day->day();
    const QStringList written = {sheet_path(event::sheet_base_name("Eco-hydro", d) + ".html"),
                                 sheet_path(event::sheet_base_name("Eco-hydro", d) + ".xlsx"),
                                 sheet_path(event::final_csv_name("Eco-hydro", d))};
    for (const QString& f : written) ASSERT_TRUE(QFile::exists(f)) << f.toStdString();
    // Only the final raced: a groups' table of that name is somebody else's.
    const QString theirs = write_file(
        QString::fromStdString(event::sheet_base_name("Eco-hydro", d) + ".csv"), "мои заметки\n");
    const QString theirs_too = write_file(
        QString::fromStdString(event::sheet_base_name("Eco-expert", d) + ".html"), "<p>моё</p>");

    day->open_standings();
    auto* window = form->findChild<board::DayStandingsWindow*>();
    ASSERT_NE(window, nullptr);
    const std::string journal = day->sheet().races.at(0).journal_name;
    window->toggle_left_out(journal);
    settle();
    ASSERT_TRUE(day->sheet().classes.empty());
    for (const QString& f : written) EXPECT_FALSE(QFile::exists(f)) << f.toStdString();
    EXPECT_TRUE(QFile::exists(theirs));
    EXPECT_TRUE(QFile::exists(theirs_too));
    window->findChild<QPushButton*>(QStringLiteral("WriteSheet"))->click();
    settle();
    for (const QString& f : written) EXPECT_FALSE(QFile::exists(f)) << f.toStdString();

    window->toggle_left_out(journal);
    settle();
    for (const QString& f : written) EXPECT_TRUE(QFile::exists(f)) << f.toStdString();
    QFile kept(theirs);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("мои заметки\n"));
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
    responder.on_question = [&](const QString& text) {
        asked << text;
        return answer;
    };
    window->entries_table()->removeRow(1);
    EXPECT_EQ(window->save(), QString());  // posted; the store's answer brings the question
    settle();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].contains(QStringLiteral("участников 2, сохраняется 1")))
        << asked[0].toStdString();
    EXPECT_EQ(day->book().entries.size(), 2u);
    EXPECT_EQ(event::exported_entries(event::utf8_path(day->folder().toStdString()), day->day()),
              2u);
    answer = true;
    EXPECT_EQ(window->save(), QString());
    settle();
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(day->book().entries.size(), 1u);
    EXPECT_TRUE(QFile::exists(backup));
    EXPECT_EQ(event::exported_entries(event::utf8_path(day->folder().toStdString()), day->day()),
              1u);
}

}  // namespace
}  // namespace scoreboard_test
