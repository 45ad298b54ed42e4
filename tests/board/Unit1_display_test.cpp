// Which control each display operation writes, and nothing else.
#include <QCoreApplication>
#include <set>
#include <string>

#include "board/scoreboard_layout.h"
#include "tests/board/scoreboard_fixture.h"

namespace scoreboard_test {
namespace {

// The labels whose text differs between two snapshots.
std::set<QString> changed_texts(const BoardSnapshot& before, const BoardSnapshot& after) {
    // Only texts are compared, so a change of visibility, size or position does not show here and
    // needs its own check. at() throws if a label was not in the first snapshot.
    std::set<QString> changed;
    for (const auto& [name, text] : after.texts) {
        if (before.texts.at(name) != text) changed.insert(name);
    }
    return changed;
}

struct RacerLabels {
    int racer;
    std::set<QString> labels;  // lap counter, upper and lower time label; empty: none
    friend void PrintTo(const RacerLabels& row, std::ostream* out) {
        *out << "racer " << row.racer;
    }
};

// The fixture is already a gtest Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in Test a second time.
class ShowRacerMapping : public ScoreboardTest,
                         public ::testing::WithParamInterface<RacerLabels> {};

// Comparing the whole board before and after also catches a text written to a wrong panel. The
// texts must differ from those already there, or a written label would not count as changed.
TEST_P(ShowRacerMapping, WritesOnlyTheRacersPanel) {
    const RacerLabels& row = GetParam();
    const BoardSnapshot before = snapshot();
    form->ShowRacer(row.racer, "123", "45,67", "89,01");
    EXPECT_EQ(changed_texts(before, snapshot()), row.labels);
    // Racers 0, 16 and -1 have no panel: ShowRacer must ignore them, and the test must stop before
    // it uses such a number as an index into panels.
    if (row.labels.empty()) return;
    const auto& p = form->panels[row.racer];
    EXPECT_EQ(p.lap_counter->text(), QStringLiteral("123"));
    EXPECT_EQ(p.upper_time->text(), QStringLiteral("45,67"));
    EXPECT_EQ(p.lower_time->text(), QStringLiteral("89,01"));
    EXPECT_EQ(p.lap_counter->size(), p.lap_counter->sizeHint());
}

INSTANTIATE_TEST_SUITE_P(Racers, ShowRacerMapping,
                         ::testing::Values(RacerLabels{1, {"LCDLabel1", "Label35", "Label36"}},
                                           RacerLabels{5, {"LCDLabel9", "Label59", "Label60"}},
                                           RacerLabels{6, {"LCDLabel11", "Label37", "Label38"}},
                                           RacerLabels{11, {"LCDLabel21", "Label39", "Label40"}},
                                           RacerLabels{12, {"LCDLabel23", "Label45", "Label46"}},
                                           RacerLabels{15, {"LCDLabel29", "Label63", "Label64"}},
                                           RacerLabels{0, {}}, RacerLabels{16, {}},
                                           RacerLabels{-1, {}}),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // minus of -1 cannot appear; it becomes racer_100, a number no other
                             // row uses.
                             return "racer_" +
                                    std::to_string(info.param.racer < 0 ? 100 : info.param.racer);
                         });

// The labels are resized to their texts, and this must move only their right and lower edges: the
// top left corners stay at their places in the layout.
TEST_F(ScoreboardTest, ShowRacerKeepsTheLabelsTopLeft) {
    form->ShowRacer(9, ">99", ">99", "99,99");
    EXPECT_EQ(label("LCDLabel17")->pos(), QPoint(8, 146));
    EXPECT_EQ(label("Label55")->pos(), QPoint(97, 163));
    EXPECT_EQ(label("Label56")->pos(), QPoint(97, 179));
    EXPECT_EQ(label("Label55")->size(), label("Label55")->sizeHint());
}

// Index 0 is the fastest racer and goes to LCDLabel2, while place i goes to LCDLabel(47 + i), so
// place 12 is LCDLabel59. A different text for every index makes two swapped labels show up.
TEST_F(ScoreboardTest, ShowPlacesWritesTheFastestRacerThenEveryPlaceLabel) {
    engine::PlaceTexts texts;
    for (int i = 0; i <= engine::racer_slots; ++i) texts[i] = "p" + std::to_string(i);
    form->ShowPlaces(texts);
    // Sixteen names for the indices 0 to racer_slots inclusive; with more slots the loop would
    // read past the table, so the two have to grow together.
    const char* place_labels[] = {"LCDLabel2",  "LCDLabel48", "LCDLabel49", "LCDLabel50",
                                  "LCDLabel51", "LCDLabel52", "LCDLabel53", "LCDLabel54",
                                  "LCDLabel55", "LCDLabel56", "LCDLabel57", "LCDLabel58",
                                  "LCDLabel59", "LCDLabel60", "LCDLabel61", "LCDLabel62"};
    for (int i = 0; i <= engine::racer_slots; ++i) {
        EXPECT_EQ(text(place_labels[i]), QString::fromStdString(texts[i])) << place_labels[i];
    }
    EXPECT_EQ(text("LCDLabel59"), QStringLiteral("p12"));
    EXPECT_EQ(text("LCDLabel58"), QStringLiteral("p11"));
}

TEST_F(ScoreboardTest, ShowPlacesTouchesNoOtherLabel) {
    engine::PlaceTexts texts;
    texts.fill("07");
    const BoardSnapshot before = snapshot();
    form->ShowPlaces(texts);
    for (const QString& name : changed_texts(before, snapshot())) {
        EXPECT_TRUE(name.startsWith(QStringLiteral("LCDLabel"))) << name.toStdString();
        // Drops the eight letters of "LCDLabel", so "LCDLabel52" gives 52. A tail that is no
        // number gives 0 and fails the check below.
        const int number = name.mid(8).toInt();
        EXPECT_TRUE(number == 2 || (number >= 48 && number <= 62)) << name.toStdString();
    }
}

TEST_F(ScoreboardTest, ShowClockHidesTheFinishLabelAndWritesBothFields) {
    // Shown beforehand, since hiding a label that is already hidden would prove nothing.
    label("Label3")->show();
    const BoardSnapshot before = snapshot();
    form->ShowClock("17", "59");
    EXPECT_TRUE(label("Label3")->isHidden());
    EXPECT_EQ(text("LCDLabel31"), QStringLiteral("17"));
    EXPECT_EQ(text("LCDLabel32"), QStringLiteral("59"));
    EXPECT_EQ(changed_texts(before, snapshot()), (std::set<QString>{"LCDLabel31", "LCDLabel32"}));
}

// All three ways of writing to the panels are tried, as any of them could bring a label back by
// accident. isHidden() is asked because isVisible() is also false for every child of a window that
// is not shown, and would pass for the wrong reason.
TEST_F(ScoreboardTest, HiddenPanelsStayHiddenWhateverIsWrittenToThem) {
    engine::PlaceTexts texts;
    texts.fill("01");
    for (int k = 13; k <= 15; ++k) form->ShowRacer(k, "042", "12,34", "56,78");
    form->ShowPlaces(texts);
    form->ResetForm();
    for (int k = 13; k <= 15; ++k) {
        const auto& p = form->panels[k];
        for (QLabel* l : {p.number, p.lap_counter, p.upper_time, p.lower_time, p.place}) {
            EXPECT_TRUE(l->isHidden()) << l->objectName().toStdString();
        }
    }
}

// Everything is first set to a value a reset would not leave, so that each check afterwards tells
// a cleared field from an untouched one. The finish label and the two buttons are changed for the
// opposite reason: they must keep what they were given.
TEST_F(ScoreboardTest, ResetFormClearsRecordsAndTextsButLeavesTheRest) {
    engine::PlaceTexts texts;
    texts.fill("09");
    for (int k = 1; k <= 15; ++k) form->ShowRacer(k, "077", "11,11", "22,22");
    form->ShowPlaces(texts);
    form->ShowClock("04", "33");
    label("Label3")->show();
    form->Button6->setEnabled(true);
    form->Button2->setText(QStringLiteral("x"));
    {
        // The records are shared, so they are changed under their lock. The inner block releases
        // it before ResetForm works on the same records.
        std::lock_guard lock(form->race.racers_lock);
        for (int k = 1; k <= 15; ++k) {
            form->race.racers[k].laps = 7;
            form->race.racers[k].closed = false;
            form->race.racers[k].finish_ms = 1234;
            form->race.racers[k].lap_ms[3] = 999;
        }
    }

    form->ResetForm();

    for (int k = 1; k <= 15; ++k) {
        const auto& p = form->panels[k];
        SCOPED_TRACE(k);
        EXPECT_EQ(p.lap_counter->text(), QStringLiteral("000"));
        EXPECT_EQ(p.upper_time->text(), QStringLiteral("00,00"));
        EXPECT_EQ(p.lower_time->text(), QStringLiteral("00,00"));
        EXPECT_EQ(p.place->text(), QStringLiteral("00"));
        EXPECT_EQ(p.number->text(), QString::number(k));
        const engine::TRacer r = racer(k);
        EXPECT_EQ(r.laps, 0);
        // A cleared racer is closed, not open, which is why the records above were set to false.
        EXPECT_TRUE(r.closed);
        EXPECT_EQ(r.finish_ms, 0);
        EXPECT_EQ(r.lap_ms[3], 0);
    }
    EXPECT_EQ(text("LCDLabel2"), QStringLiteral("00"));
    EXPECT_EQ(text("LCDLabel31"), QStringLiteral("00"));
    EXPECT_EQ(text("LCDLabel32"), QStringLiteral("00"));
    EXPECT_EQ(text("Label1"), QStringLiteral(":"));
    EXPECT_EQ(text("Label65"), QStringLiteral("Быстрейший "));
    EXPECT_FALSE(label("Label3")->isHidden()) << "a reset leaves the finish label as it is";
    EXPECT_TRUE(form->Button6->isEnabled());
    EXPECT_EQ(form->Button2->text(), QStringLiteral("x"));
}

// Sizes are kept by look and text: the same texts coming back on other panels, after the board
// was scaled (every face changed) and back, still size each label to its own text.
TEST_F(ScoreboardTest, EveryLabelIsSizedToItsTextAsTextsComeBackAcrossAScale) {
    // Qt holds back the resize event of a widget that is not shown until it is, so the resizes
    // below need a visible form.
    form->show();
    const auto shown_round = [this](const char* laps, const char* best, const char* last) {
        for (int k = 1; k <= 6; ++k) form->ShowRacer(k, laps, best, last);
    };
    // Returns an AssertionResult instead of a bool, so that a failure names the first wrong label
    // with its text, its size and the size it should have.
    const auto all_sized = [this]() -> ::testing::AssertionResult {
        for (int k = 1; k <= 6; ++k) {
            const auto& panel = form->panels[k];
            for (const QLabel* l : {panel.lap_counter, panel.upper_time, panel.lower_time}) {
                if (l->size() == l->sizeHint()) continue;
                return ::testing::AssertionFailure()
                       << l->objectName().toStdString() << " \"" << l->text().toStdString()
                       << "\" is " << l->width() << "x" << l->height() << ", its text "
                       << l->sizeHint().width() << "x" << l->sizeHint().height();
            }
        }
        return ::testing::AssertionSuccess();
    };
    const int font_before = form->panels[1].lap_counter->font().pointSize();
    shown_round("001", "12,34", "12,34");
    // A second set of texts on the same panels, so that returning to the first one later is a real
    // change of text.
    shown_round("011", "8,50", "99,99");
    EXPECT_TRUE(all_sized());
    form->resize(2 * form->width(), 2 * form->height());
    QCoreApplication::processEvents();
    // Without this check the test would pass even if the resize left the fonts alone and no size
    // had to be worked out again.
    ASSERT_NE(form->panels[1].lap_counter->font().pointSize(), font_before) << "not scaled";
    // The same texts as in the first round but in a larger face: a size remembered by text alone
    // would now be too small.
    shown_round("001", "12,34", "12,34");
    EXPECT_TRUE(all_sized());
    // Back at the first size the earlier faces return, so sizes kept from before the scale are
    // valid again and those of the large board must not be used.
    form->resize(board::client_width, board::client_height);
    QCoreApplication::processEvents();
    shown_round("011", "8,50", "99,99");
    EXPECT_TRUE(all_sized());
}

}  // namespace
}  // namespace scoreboard_test
