// The lap sheets on the scoreboard: the racer menu's new items, a sheet that
// follows the race, its corrections, the undo on the board and the warnings.
#include "additions/lap_sheet/lap_sheet.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include "additions/lap_sheet/lap_sheets.h"
#include "additions/race_day/race_day.h"
#include "additions/race_day/race_entries.h"
#include "board/addition_shelf.h"
#include "board/racer_menu.h"
#include "board/stations_face.h"
#include "engine/crossing_input.h"
#include "tests/board/scoreboard_fixture.h"

namespace scoreboard_test {
namespace {

using board::LapSheet;

// Races a headless board on a clock set by hand and corrects its laps through the sheets.
// Crossings go in through cross(), corrections through the sheet, the racer menu or the board's
// keys. Results are read from both sides: crossings_s() reads the engine's record, column() what
// the table shows. The table catches up with a crossing while events are pumped, so a test that
// reads it after a key press waits for the row first.
class LapSheetTest : public ScoreboardTest {
  protected:
    board::LapSheets* sheets = nullptr;

    void SetUp() override {
        ScoreboardTest::SetUp();
        // names() is virtual and is called here, not in a constructor, so a derived fixture's
        // version is the one that runs.
        sheets = board::install_lap_sheets(*form, names());
    }
    // Named by the race day.
    virtual board::EntryNames names() { return board::race_day_names(*form); }

    // A crossing of racer k at `ms` after the start through its key, counted and shown.
    void cross(int k, int32_t ms) {
        // Read before the key is pressed; the wait below compares with it.
        const int laps = racer(k).laps;
        // The time is absolute from the start of the race, not from the crossing before.
        clock.set(form->race.race_start_ms.load() + ms);
        press_f_key(k);
        // Two conditions: the lap is counted, and the press is no longer pending. A test that went
        // on earlier could read a record still in the making.
        ASSERT_TRUE(pump_until([&] { return racer(k).laps == laps + 1 && !racer(k).pending; }))
            << "racer " << k << " at " << ms;
        pump_for(5);
    }
    // Column 1 is the time of the race, column 2 the length of the lap, column 3 the remarks. Row
    // 0 is the first crossing.
    std::vector<QString> column(LapSheet* sheet, int c) {
        std::vector<QString> out;
        for (int i = 0; i < sheet->table->rowCount(); ++i)
            out.push_back(sheet->table->item(i, c)->text());
        return out;
    }
    // Read from the engine's record and not from the table. The values are hundredths of a second:
    // a crossing 10'000 ms after the start comes out as 1'000. Crossings are stored from index 1,
    // so crossing n is pass_ms[n].
    std::vector<int32_t> crossings_s(int k) {
        const engine::TRacer r = racer(k);
        std::vector<int32_t> out;
        for (int32_t n = 1; n <= r.laps; ++n) {
            out.push_back((r.pass_ms[n] - form->race.race_start_ms.load()) / 10);
        }
        return out;
    }
    // Goes through the sheet's own field and parser, so several times in one string are taken as
    // the operator would type them.
    void add(LapSheet* sheet, const char* typed) {
        sheet->time_edit->setText(QString::fromUtf8(typed));
        sheet->add_typed();
        pump_for(5);
    }
    // Hidden items and separators are left out, while disabled ones stay in: being greyed is
    // checked on the action itself.
    std::vector<QString> visible_items(QMenu* m) {
        std::vector<QString> texts;
        for (QAction* a : m->actions()) {
            if (a->isVisible() && !a->isSeparator()) texts.push_back(a->text());
        }
        return texts;
    }
};

TEST_F(LapSheetTest, RacerMenuKeepsItsItemsAndGainsTheNewOnesAtTheEnd) {
    drive_to(Situation::running);
    ASSERT_TRUE(form->racer_menu->open_for(2, QPoint(100, 100)));
    // The order is part of the check: the three items the menu had before come first, then the
    // four of the lap sheets. Undo and redo are listed although there is nothing for them to do
    // yet.
    EXPECT_EQ(
        visible_items(form->racer_menu->menu()),
        (std::vector<QString>{
            QStringLiteral("Удалить последний круг"), QStringLiteral("Вернуть удалённый круг"),
            QStringLiteral("Передать последний круг гонщику"), QStringLiteral("Круги гонщика 2…"),
            QStringLiteral("Добавить пропущенный круг…"), QStringLiteral("Отменить исправление"),
            QStringLiteral("Повторить исправление")}));
    EXPECT_TRUE(sheets->sheet_action->isEnabled());
    EXPECT_TRUE(sheets->add_action->isEnabled());
    EXPECT_FALSE(sheets->undo_action->isEnabled()) << "no correction yet";
    EXPECT_FALSE(sheets->redo_action->isEnabled());
    form->racer_menu->menu()->hide();
}

TEST_F(LapSheetTest, SheetListsTheCrossingsAndFollowsTheRaceLive) {
    drive_to(Situation::running);
    cross(1, 10'000);
    cross(1, 12'500);
    LapSheet* sheet = sheets->open(1);
    ASSERT_NE(sheet, nullptr);
    EXPECT_FALSE(sheet->isModal());
    EXPECT_EQ(column(sheet, 1),
              (std::vector<QString>{QStringLiteral("00:10,00"), QStringLiteral("00:12,50")}));
    // The first lap runs from the start, 10,00; the second is 12,50 less 10,00, that is 2,50, and
    // so the best.
    EXPECT_EQ(column(sheet, 2),
              (std::vector<QString>{QStringLiteral("00:10,00"), QStringLiteral("00:02,50")}));
    EXPECT_EQ(column(sheet, 3), (std::vector<QString>{QString(), QStringLiteral("лучший")}));
    cross(1, 30'000);  // the F-key goes on while the sheet is open
    // The new row comes with the sheet's own refresh, which needs the event loop.
    EXPECT_TRUE(pump_until([&] { return sheet->table->rowCount() == 3; }));
    LapSheet* other = sheets->open(2);
    EXPECT_NE(other, sheet);
    EXPECT_EQ(sheets->open_sheets().size(), 2u);
    // The same pointer comes back, so code holding a sheet may ask for it again without getting a
    // second window.
    EXPECT_EQ(sheets->open(1), sheet) << "one sheet a racer, raised again";
}

TEST_F(LapSheetTest, BuriedDoublePressRemovedThroughTheSheet) {
    drive_to(Situation::running);
    cross(1, 10'000);
    // 2,1 s after the crossing before, just over the shortest lap of 2 s, which is why the press
    // was counted as a lap.
    cross(1, 12'100);  // a double press
    cross(1, 25'000);  // the boat crossed again before anyone noticed
    LapSheet* sheet = sheets->open(1);
    // Rows start at 0, so row 1 is the second crossing, the one at 12,10.
    sheet->table->selectRow(1);
    sheet->remove_selected();
    EXPECT_EQ(crossings_s(1), (std::vector<int32_t>{1'000, 2'500}));
    // With 12,10 gone the last lap runs from 10,00 to 25,00, which makes 15,00. The panel showed
    // 12,90 before.
    EXPECT_TRUE(pump_until([this] { return text("Label36") == QStringLiteral("15,00"); }))
        << "the panel's last lap is measured from the crossing before";
    EXPECT_EQ(column(sheet, 2),
              (std::vector<QString>{QStringLiteral("00:10,00"), QStringLiteral("00:15,00")}));
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(sheet->status->text().isEmpty());
}

TEST_F(LapSheetTest, MissedCrossingAddedAtItsTimeAndBadTimesSaid) {
    drive_to(Situation::running);
    cross(1, 10'000);
    cross(1, 30'000);
    // The clock moves without a key press: 00:20,25 is then in the past and 00:50 still ahead.
    clock.set(form->race.race_start_ms.load() + 40'000);
    LapSheet* sheet = sheets->open(1);
    // Nothing typed, no time at all, seconds out of range, a crossing that is already there, and a
    // time the race has not reached. None of them may touch the record.
    for (const char* bad : {"", "abc", "99:99", "00:10,00", "00:50"}) {
        add(sheet, bad);
        EXPECT_FALSE(sheet->status->text().isEmpty()) << bad;
        EXPECT_EQ(crossings_s(1), (std::vector<int32_t>{1'000, 3'000})) << bad;
    }
    // The status is still that of the last bad time, 00:50, which lies beyond the race clock at 40
    // s.
    EXPECT_TRUE(sheet->status->text().contains(QStringLiteral("часах гонки")));
    add(sheet, "00:20,25");
    // The crossing takes its place by time between the two others, so its remark is looked for in
    // row 1.
    EXPECT_EQ(crossings_s(1), (std::vector<int32_t>{1'000, 2'025, 3'000}));
    EXPECT_TRUE(sheet->status->text().isEmpty());
    EXPECT_TRUE(sheet->time_edit->text().isEmpty());
    EXPECT_EQ(column(sheet, 3)[1], QStringLiteral("добавлен"));
    // The new crossing splits the lap of 20 s into 10,25 and 9,75, both above the shortest.
    EXPECT_TRUE(questions.empty()) << "no lap is short";
}

TEST_F(LapSheetTest, ShortLapAskedFirstAndNoKeepsTheRecords) {
    drive_to(Situation::running);  // the shortest lap 2 s
    cross(1, 10'000);
    cross(1, 30'000);
    LapSheet* sheet = sheets->open(1);
    overwrite_answer = false;  // "Нет"
    // 10,37 falls 0,37 s after the first crossing and becomes the second, hence "Круг 2" in the
    // question.
    add(sheet, "00:10,37");
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(
        questions[0],
        QStringLiteral("Круг 2 гонщика 1 станет 0,37 с — короче минимального (2 с). Выполнить?"));
    EXPECT_EQ(racer(1).laps, 2);
    overwrite_answer = true;
    // The same time again, now with "yes": the lap is recorded, and the sheet goes on marking it
    // as short.
    add(sheet, "00:10,37");
    EXPECT_EQ(racer(1).laps, 3);
    EXPECT_TRUE(column(sheet, 3)[1].contains(QStringLiteral("короче минимального")));
}

TEST_F(LapSheetTest, WrongMoveUndoneAndRedoneOnTheBoardKeys) {
    drive_to(Situation::running);
    cross(1, 10'000);
    cross(2, 12'000);
    cross(1, 22'000);
    LapSheet* sheet = sheets->open(1);
    // The crossing of racer 1 at 22 s.
    sheet->table->selectRow(1);
    sheet->move_selected_to(3);  // meant for racer 2
    EXPECT_EQ(racer(1).laps, 1);
    EXPECT_EQ(racer(3).laps, 1);
    // The sheet was opened last, and the shortcuts belong to the board, so the board is made
    // active first.
    form->activateWindow();
    // Sent to the board's native window, so that the key takes the way of a real one and is
    // matched against the shortcuts.
    QTest::keyClick(form->windowHandle(), Qt::Key_Z, Qt::ControlModifier);
    pump_for(5);
    EXPECT_EQ(racer(1).laps, 2) << "Ctrl+Z gives it back";
    EXPECT_EQ(racer(3).laps, 0);
    QTest::keyClick(form->windowHandle(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    pump_for(5);
    EXPECT_EQ(racer(3).laps, 1) << "Ctrl+Shift+Z makes it again";
    // Undone once more, so that the right move starts from the record as it was raced and a redo
    // is still waiting.
    QTest::keyClick(form->windowHandle(), Qt::Key_Z, Qt::ControlModifier);
    pump_for(5);
    // The right move, now through the sheet's own menu of racers, once it shows the undo.
    ASSERT_TRUE(pump_until([&] { return sheet->table->rowCount() == 2; }));
    sheet->table->selectRow(1);
    sheet->move_selected_to(2);
    // Racer 2's own crossing at 12 s and the one handed over at 22 s, in order of time.
    EXPECT_EQ(crossings_s(2), (std::vector<int32_t>{1'200, 2'200}));
    EXPECT_TRUE(pump_until([this] { return text("LCDLabel3") == QStringLiteral("002"); }));
    // Redoing the first move here would take the same crossing a second time, so a new correction
    // has to drop whatever was left to redo.
    QTest::keyClick(form->windowHandle(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    pump_for(5);
    ASSERT_EQ(messages.size(), 1u) << "the redo was ended by the new correction, and says so";
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Нечего повторять")));
}

TEST_F(LapSheetTest, MenuUndoTakesBackTheMenusOwnCorrection) {
    drive_to(Situation::running);
    cross(1, 10'000);
    cross(1, 15'000);
    ASSERT_TRUE(form->racer_menu->open_for(1, QPoint(100, 100)));
    // Removes the crossing at 15 s by the menu's own item, without any sheet being open.
    form->racer_menu->remove_action->trigger();
    form->racer_menu->menu()->hide();
    EXPECT_EQ(racer(1).laps, 1);
    // Opened for another racer on purpose: the list of corrections belongs to the race, not to the
    // boat.
    ASSERT_TRUE(form->racer_menu->open_for(2, QPoint(100, 100)));
    EXPECT_TRUE(sheets->undo_action->isEnabled()) << "the race's corrections, from any racer";
    sheets->undo_action->trigger();
    form->racer_menu->menu()->hide();
    EXPECT_EQ(racer(1).laps, 2);
    // The lap is back in the record, so it must not also be held as a removed one, or it could be
    // returned twice.
    EXPECT_FALSE(racer(1).removed.held);
}

TEST_F(LapSheetTest, CrossingWhileTheSheetIsLookedAtIsNeverTheOneCorrected) {
    drive_to(Situation::running);
    cross(1, 10'000);
    cross(1, 20'000);
    LapSheet* sheet = sheets->open(1);
    // Row 1 is the crossing at 20 s, the last one the sheet knows of.
    sheet->table->selectRow(1);
    clock.set(form->race.race_start_ms.load() + 30'000);
    // The key, as the hook takes it, before the sheet has had a chance to show it.
    engine::register_pass(form->race, 1);
    // No events are pumped between the press and this call, so the table still has two rows while
    // the race has a third crossing. The removal is refused with a message, since the selection
    // was made on a list that is out of date.
    sheet->remove_selected();
    EXPECT_TRUE(sheet->status->text().contains(QStringLiteral("гонщика 1")))
        << sheet->status->text().toStdString();
    pump_until([this] { return !racer(1).pending; });
    // Three crossings: neither the selected one nor the one just made was removed.
    EXPECT_EQ(crossings_s(1), (std::vector<int32_t>{1'000, 2'000, 3'000}));
    EXPECT_TRUE(pump_until([&] { return sheet->table->rowCount() == 3; }))
        << "the sheet shows it now";
}

TEST_F(LapSheetTest, ConfirmationEndsTheCorrections) {
    drive_to(Situation::running);
    cross(1, 10'000);
    LapSheet* sheet = sheets->open(1);
    EXPECT_TRUE(sheet->add_button->isEnabled());
    time_up();
    // The same button stops a running race and confirms one whose time is up, so time_up() has to
    // come first.
    form->Button2->click();  // confirm
    // The sheet learns of the confirmation while events are pumped; the buttons checked below
    // change with this one.
    EXPECT_TRUE(pump_until([&] { return !sheet->add_button->isEnabled(); }));
    EXPECT_FALSE(sheet->remove_button->isEnabled());
    EXPECT_FALSE(sheet->undo_button->isEnabled());
    EXPECT_EQ(sheet->table->rowCount(), 1) << "the laps stay to be read";
    EXPECT_EQ(sheets->open(2), nullptr) << "no new sheet once the race is confirmed";
}

TEST_F(LapSheetTest, InterruptionOfARestoredRaceShownAboveTheLaps) {
    drive_to(Situation::running);
    cross(1, 10'000);
    cross(1, 40'000);
    // As the restore leaves it: the program was down from 15 s to 32 s of race time.
    form->race.interruptions = {{15'000, 32'000}};
    LapSheet* sheet = sheets->open(1);
    EXPECT_FALSE(sheet->interruption->isHidden());
    EXPECT_EQ(sheet->interruption->text(),
              QStringLiteral("Перерыв в работе программы: 00:15,00 – 00:32,00"));
    // The lap from 10 s to 40 s holds the whole gap from 15 s to 32 s, so its length may hide
    // crossings nobody recorded.
    EXPECT_EQ(column(sheet, 3)[1], QStringLiteral("через перерыв"));
    // A new race has none.
    form->Button2->click();  // stop
    form->Button3->click();  // cancel
    // The record of the gap is gone from the race at once, while the open sheet drops its line a
    // little later.
    EXPECT_TRUE(form->race.interruptions.empty());
    EXPECT_TRUE(pump_until([&] { return sheet->interruption->isHidden(); }));
}

TEST_F(LapSheetTest, AMergedBoatsSheetShowsWhoSawEachCrossing) {
    // Both stations watch boat 2 and no other.
    form->stations().set_stations(
        {{1, QStringLiteral("судья 1"), {2}}, {2, QStringLiteral("судья 2"), {2}}});
    // With the keyboard there are three observers of boat 2, so a crossing counts when two of them
    // saw it.
    form->stations().set_rule(stations::MergeRule::majority);
    drive_to(Situation::running);
    const int32_t start = form->race.race_start_ms.load();
    // The race clock is put past the reports, which arrive later than the crossings they tell of.
    clock.set(start + 30'000);
    form->stations().report({1, 2, start + 10'000, 30, 1});
    // A tenth of a second after the report of the first station: the two are taken as one
    // crossing, which gives one row and not two.
    form->stations().report({2, 2, start + 10'100, 30, 1});
    form->stations().report({2, 2, start + 20'000, 30, 2});  // alone: not counted
    LapSheet* sheet = sheets->open(2);
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(pump_until([&] { return sheet->table->rowCount() == 1; }));
    // The remark names who saw the crossing and who did not; here the keyboard is the one missing.
    EXPECT_EQ(column(sheet, 3)[0], QStringLiteral("лучший, судья 1 и судья 2, нет клавиатуры"));
    // isVisibleTo() tells whether the line would be seen with the sheet shown, so the check does
    // not depend on the sheet being on the screen.
    EXPECT_TRUE(sheet->stations_note->isVisibleTo(sheet));
    const QString note = sheet->stations_note->text();
    EXPECT_TRUE(note.contains(
        QStringLiteral("Считают: клавиатура, судья 1, судья 2; правило «большинство»")))
        << note.toStdString();
    EXPECT_TRUE(
        note.contains(QStringLiteral("Не засчитано (большинство): 00:20,00 — только судья 2")))
        << note.toStdString();
    // The keyboard's press of that crossing makes it two of three: counted, and the sheet follows.
    cross(2, 20'150);
    ASSERT_TRUE(pump_until([&] { return sheet->table->rowCount() == 2; }));
    // The crossing has left the list of those not counted, as it is now a row of the table.
    EXPECT_FALSE(sheet->stations_note->text().contains(QStringLiteral("Не засчитано")));
    form->stations().station_note(2,
                                  QStringLiteral("судья 2: страница открыта на другом устройстве"));
    // Read without pumping: the note reaches the open sheet directly.
    EXPECT_TRUE(sheet->stations_note->text().contains(QStringLiteral("другом устройстве")));
    // A boat no station watches shows no such line.
    LapSheet* plain = sheets->open(1);
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->stations_note->isVisibleTo(plain));
}

TEST_F(LapSheetTest, ProtocolHoldsTheSheetsCorrections) {
    drive_to(Situation::running);
    cross(1, 10'000);
    cross(1, 12'500);  // a double press
    cross(2, 14'000);
    cross(1, 20'000);
    LapSheet* sheet = sheets->open(1);
    // The double press at 12,50, which leaves racer 1 with 10 s and 20 s.
    sheet->table->selectRow(1);
    sheet->remove_selected();
    // The clock has to be past 24 s, or the time typed for racer 2 would be refused as still to
    // come.
    clock.set(form->race.race_start_ms.load() + 25'000);
    // Racer 2 gets a second crossing at 24 s beside the one at 14 s, and so as many laps as racer
    // 1.
    add(sheets->open(2), "00:24,00");
    time_up();
    form->Button2->click();  // confirm
    // Read after the confirmation, so the lines hold the race with its corrections.
    const std::vector<QString> lines = protocol_lines();
    // Guards the fixed indexes below.
    ASSERT_GE(lines.size(), 16u);
    // Two laps each after the corrections, and neither closed: they share the place.
    EXPECT_EQ(lines[11], QStringLiteral(" 01     01      2      00,00"));
    // Racer 2 also has place 01 and two laps: the tie is written as a shared place.
    EXPECT_EQ(lines[13], QStringLiteral(" 02     01      2      00,00"));
}

// After a restore: the boat's crossings counted by hand while the program was down, added in
// one step, typed or spread over the interruption, and undone in one.
TEST_F(LapSheetTest, HandCountedCrossingsOfAnInterruptionAddedAndUndoneTogether) {
    drive_to(Situation::running);
    cross(1, 10'000);
    cross(1, 40'000);
    cross(2, 41'000);
    // In ms of race time, the unit the race uses; the sheet offers to spread crossings once there
    // is such a gap.
    form->race.interruptions = {{15'000, 32'000}};
    clock.set(form->race.race_start_ms.load() + 50'000);
    LapSheet* sheet = sheets->open(1);
    ASSERT_FALSE(sheet->spread_row->isHidden());

    // Times may be parted by a semicolon or by a space, and the hundredths may be left out.
    add(sheet, "00:20,00; 00:26,50 00:30");
    EXPECT_EQ(crossings_s(1), (std::vector<int32_t>{1000, 2000, 2650, 3000, 4000}));
    // The laps are 10,00, 10,00, 6,50, 3,50 and 10,00, so the best one ends at the third added
    // crossing. The crossings raced with the key have no "добавлен".
    EXPECT_EQ(
        column(sheet, 3),
        (std::vector<QString>{QString(), QStringLiteral("добавлен"), QStringLiteral("добавлен"),
                              QStringLiteral("лучший, добавлен"), QString()}));
    EXPECT_TRUE(sheet->time_edit->text().isEmpty());
    sheet->undo();
    // One undo takes back three crossings, because they were recorded as one correction.
    EXPECT_EQ(crossings_s(1), (std::vector<int32_t>{1000, 4000}));
    sheet->redo();
    EXPECT_EQ(crossings_s(1), (std::vector<int32_t>{1000, 2000, 2650, 3000, 4000}));
    // Back to the two raced crossings, so that the spreading starts from a plain record.
    sheet->undo();

    sheet->spread_count->setValue(3);
    sheet->spread_button->click();
    pump_for(5);
    // The gap of 17 s is cut into four parts of 4,25 s, and the crossings stand at the inner cuts:
    // 19,25, 23,50 and 27,75. None falls on an edge of the gap.
    EXPECT_EQ(crossings_s(1), (std::vector<int32_t>{1000, 1925, 2350, 2775, 4000}));
    for (int row = 1; row <= 3; ++row) {
        EXPECT_TRUE(column(sheet, 3)[row].contains(QStringLiteral("добавлен"))) << row;
    }
    EXPECT_FALSE(column(sheet, 3)[4].contains(QStringLiteral("добавлен")));
    // The board's undo and the sheet's work on the same corrections, so either takes back what was
    // done in the other.
    EXPECT_TRUE(sheets->undo()) << "Ctrl+Z on the board takes them back in one";
    EXPECT_EQ(crossings_s(1), (std::vector<int32_t>{1000, 4000}));
    // Racer 2 crossed within the same race and must come through the additions and undos of racer
    // 1 unchanged.
    EXPECT_EQ(racer(2).laps, 1);
}

TEST_F(LapSheetTest, OneRefusedTimeAddsNoneOfThem) {
    drive_to(Situation::running);
    cross(1, 10'000);
    cross(2, 20'000);
    clock.set(form->race.race_start_ms.load() + 50'000);
    LapSheet* sheet = sheets->open(1);
    EXPECT_TRUE(sheet->spread_row->isHidden()) << "no interruption, nothing to spread over";
    // The first time is good in each string, so adding them one by one would leave 00:15 in the
    // record. The second is refused: racer 2 crossed at 00:20, 01:20 is later than the clock at 50
    // s, and 0:2x is no time.
    for (const char* typed : {"00:15; 00:20", "00:15; 01:20", "00:15; 0:2x"}) {
        SCOPED_TRACE(typed);
        add(sheet, typed);
        EXPECT_EQ(crossings_s(1), (std::vector<int32_t>{1000}));
        EXPECT_FALSE(sheet->status->text().isEmpty());
        EXPECT_EQ(sheet->time_edit->text(), QString::fromUtf8(typed)) << "kept to be mended";
    }
    // Typed again, because the status now shows the refusal of the last string of the loop.
    add(sheet, "00:15; 00:20");
    EXPECT_TRUE(sheet->status->text().contains(QStringLiteral("гонщик 2")));
    EXPECT_TRUE(sheet->status->text().endsWith(QStringLiteral("Не добавлен ни один из 2 кругов.")));
    // A refused addition must leave no empty step behind, or the operator's next undo would seem
    // to do nothing.
    EXPECT_FALSE(sheets->undo()) << "nothing was recorded to undo";
}

// The race day's roster of the fixture's race (the hydro final, three boats): boat 2 has no entry.
class LapSheetEntriesTest : public LapSheetTest {
  protected:
    void install_roster() {
        const QString path = QDir(folder.path()).filePath(QStringLiteral("roster.csv"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Boat 2 is missing from the final on purpose, boat 3 has no club, and boat 5 is in
        // another group of the same class.
        file.write(
            "Класс;Группа;Номер;Участник;Клуб\n"
            "Гидро;Финал;1;Анна;Волна\n"
            "Гидро;Финал;3;Вера;\n"
            "Гидро;Группа 1;5;Глеб;\n");
        // Closed before the import, so that the rows are out of the buffer and in the file.
        file.close();
        board::RaceDay* day = board::install_race_day(*form, path);
        // The import is kept on the race day's thread.
        ASSERT_TRUE(pump_until([&] { return day->idle(); }));
        // Links the day's entries to the parameters dialog as well, which takes its count of boats
        // from them.
        board::give_entries_to_parameters(*form);
    }
    std::vector<QString> move_targets(LapSheet* sheet) {
        QMenu* menu = sheet->move_button->menu();
        // Gives the menu the signal it would get just before it is shown, so that its items are up
        // to date without a popup being opened.
        emit menu->aboutToShow();
        return visible_items(menu);
    }
};

TEST_F(LapSheetEntriesTest, BoatWithoutAnEntryIsCountedAndMarkedOthersNamed) {
    install_roster();
    drive_to(Situation::running);
    cross(2, 10'000);  // no entry: counted all the same
    cross(1, 11'000);
    EXPECT_EQ(racer(2).laps, 1);
    LapSheet* unlisted = sheets->open(2);
    // The line is shown for a boat without an entry too: it says so instead of staying empty.
    EXPECT_FALSE(unlisted->entry->isHidden());
    EXPECT_EQ(unlisted->entry->text(), QStringLiteral("нет в списке участников"));
    EXPECT_EQ(unlisted->rows().size(), 1u);
    LapSheet* listed = sheets->open(1);
    EXPECT_FALSE(listed->entry->isHidden());
    EXPECT_EQ(listed->entry->text(), QStringLiteral("Анна"));
    // The sheet's own racer is not among the targets, and a boat without an entry stands there by
    // its number alone.
    EXPECT_EQ(move_targets(listed),
              (std::vector<QString>{QStringLiteral("Передать гонщику 2"),
                                    QStringLiteral("Передать гонщику 3 — Вера")}));
    EXPECT_EQ(move_targets(unlisted),
              (std::vector<QString>{QStringLiteral("Передать гонщику 1 — Анна"),
                                    QStringLiteral("Передать гонщику 3 — Вера")}));
    // The move named so goes to that boat.
    listed->table->selectRow(0);
    // The action is found by its text, so what the operator reads and where the crossing goes are
    // checked together.
    for (QAction* a : listed->move_button->menu()->actions()) {
        if (a->text() == QStringLiteral("Передать гонщику 3 — Вера")) a->trigger();
    }
    pump_for(5);
    EXPECT_EQ(racer(3).laps, 1);
    EXPECT_EQ(racer(1).laps, 0);
}

// Named through the additions' shelf, as the registry names them: nothing until the race day's
// module is on, then the race day's names, in a sheet already open too.
class LapSheetShelfTest : public LapSheetEntriesTest {
  protected:
    board::AdditionShelf* shelf = nullptr;
    // Runs inside SetUp, so the shelf exists before the body of the test. The names are handed
    // over while the shelf has no source yet; one that is set later must still reach the sheets
    // through them.
    board::EntryNames names() override {
        shelf = new board::AdditionShelf(*form, {}, folder.path());
        return shelf->names();
    }
};

TEST_F(LapSheetShelfTest, NamesFollowTheRaceDaySwitchedOnDuringTheRace) {
    drive_to(Situation::running);
    cross(1, 10'000);
    LapSheet* sheet = sheets->open(1);
    EXPECT_TRUE(sheet->entry->isHidden()) << "no race day, no names";
    EXPECT_EQ(move_targets(sheet), (std::vector<QString>{QStringLiteral("Передать гонщику 2"),
                                                         QStringLiteral("Передать гонщику 3")}));
    // What the race day's module gives the shelf once installed.
    install_roster();
    // The source is set after the sheet was opened, which is the case under test.
    shelf->set_entry_source(board::race_day_names(*form));
    cross(1, 20'000);
    // The line appears while events are pumped, without the sheet being opened again.
    ASSERT_TRUE(pump_until([&] { return !sheet->entry->isHidden(); }));
    EXPECT_EQ(sheet->entry->text(), QStringLiteral("Анна"));
    // Boat 2 stays a bare number, because the roster has no entry for it.
    EXPECT_EQ(move_targets(sheet),
              (std::vector<QString>{QStringLiteral("Передать гонщику 2"),
                                    QStringLiteral("Передать гонщику 3 — Вера")}));
    EXPECT_EQ(sheet->rows().size(), 2u);
}

TEST_F(LapSheetTest, RaceWithoutEntriesShowsNoEntryLineAndPlainMoveTargets) {
    drive_to(Situation::running);
    cross(2, 10'000);
    LapSheet* sheet = sheets->open(2);
    // No roster was installed, so the day has no entries and a missing one is nothing to report.
    EXPECT_TRUE(sheet->entry->isHidden());
    QMenu* menu = sheet->move_button->menu();
    emit menu->aboutToShow();
    EXPECT_EQ(visible_items(menu), (std::vector<QString>{QStringLiteral("Передать гонщику 1"),
                                                         QStringLiteral("Передать гонщику 3")}));
}

// The board's own dialog takes the entries of the race day installed on it.
TEST_F(LapSheetEntriesTest, BoardsParametersDialogPresetsTheCountFromTheDaysEntries) {
    install_roster();
    // Starts on another class with the lowest count, so that the pick below is a real change and 3
    // cannot be left over.
    form6->ComboBox2->setCurrentIndex(2);  // "Моно", then the operator picks the hydro class
    form6->ComboBox3->setCurrentIndex(0);
    // Picked with a key, as a combo box emits `activated` for the user's choice but not for
    // setCurrentIndex().
    QTest::keyClick(form6->ComboBox2, Qt::Key_Down);
    // The final has two entries, numbers 1 and 3. The count must reach the highest number and not
    // the number of rows, or boat 3 would be left out.
    EXPECT_EQ(form6->ComboBox3->currentText(), QStringLiteral("3"));
    QTest::keyClick(form6->ComboBox1, Qt::Key_Down);  // "Группа 1"
    // One entry, number 5, gives a count of 5 in the same way.
    EXPECT_EQ(form6->ComboBox3->currentText(), QStringLiteral("5"));
    QTest::keyClick(form6->ComboBox1, Qt::Key_Down);  // "Группа 2": no entries, the count stays
    EXPECT_EQ(form6->ComboBox3->currentText(), QStringLiteral("5"));
}

}  // namespace
}  // namespace scoreboard_test
