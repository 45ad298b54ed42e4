/*
 * Exercises a dialog for race parameters: four editable lists, a field for the shortest lap, and
 * start and cancel buttons. Tests drive it as an operator would, through type_into, step and
 * click; those about accepting and cancelling run inside run_modal, which starts a real exec()
 * loop. Outcomes are read from selection(), params_accepted and whether the start button is
 * enabled. Form6EntriesTest adds a source of entered boats, which the dialog asks when a class or
 * group is picked and when it is shown, to propose the boat count.
 */
#include "board/Unit6.h"

#include <gtest/gtest.h>

#include <QScreen>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

QString utf8(const char* text) {
    return QString::fromUtf8(text);
}

class Form6Test : public testing::Test {
  protected:
    std::unique_ptr<TForm6> form = std::make_unique<TForm6>();

    // Looks up by type and object name, so the case tables can refer to a list by a string; the
    // result is null when nothing matches.
    QComboBox* list(const char* name) const { return form->findChild<QComboBox*>(name); }

    // What the operator does: select the field's text and type over it.
    static void type_into(QLineEdit* field, const QString& text) {
        field->selectAll();
        // With no characters to type, nothing would replace the selected text, so it has to be
        // deleted explicitly.
        if (text.isEmpty()) QTest::keyClick(field, Qt::Key_Backspace);
        // Characters arrive one by one, so the form reacts to each intermediate text as well: "13"
        // passes through "1", which is an item of the count list.
        for (const QChar ch : text) {
            // QTest maps only ASCII characters to keys; others arrive as text.
            if (ch.unicode() < 0x80)
                QTest::keyClick(field, ch.toLatin1());
            else
                QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(ch),
                                    Qt::NoModifier);
        }
    }

    // Shows the dialog modally and runs `operate` inside its loop. When
    // `operate` leaves the dialog open, it is closed here and the test fails,
    // so a fault never hangs the run.
    bool run_modal(const std::function<void()>& operate) {
        bool left_open = false;
        // exec() blocks, so the work must be queued before it. A zero timer fires once the
        // dialog's own loop is running, when the dialog is already shown; capturing locals by
        // reference works because exec() returns only after that.
        QTimer::singleShot(0, form.get(), [&] {
            operate();
            if (form->isVisible()) {
                left_open = true;
                // Ends exec() without using the buttons or the close event, whose effects are what
                // the tests examine.
                form->done(QDialog::Rejected);
            }
        });
        form->exec();
        // True means that `operate` itself closed the dialog. Tests that expect it to stay open
        // ignore this result and record visibility inside `operate`, since the dialog is hidden
        // afterwards in both cases.
        return !left_open;
    }

    void click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
};

std::vector<QString> items_of(const QComboBox* list) {
    std::vector<QString> items;
    for (int i = 0; i < list->count(); ++i) items.push_back(list->itemText(i));
    return items;
}

// Items stand in list order and there must be at least one, because the test takes the front item
// as the selected one.
struct ListCase {
    const char* name;
    std::vector<const char*> items;
};
void PrintTo(const ListCase& c, std::ostream* out) {
    *out << c.name;
}

class Form6Lists : public Form6Test, public testing::WithParamInterface<ListCase> {};

TEST_P(Form6Lists, HoldTheTableItemsWithTheFirstSelected) {
    const QComboBox* combo = list(GetParam().name);
    ASSERT_NE(combo, nullptr);
    std::vector<QString> expected;
    for (const char* item : GetParam().items) expected.push_back(utf8(item));
    EXPECT_EQ(items_of(combo), expected);
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_EQ(combo->currentText(), expected.front());
    EXPECT_TRUE(combo->isEditable());
    // With another policy, Enter on a typed text could add it to the list and shift the rows that
    // selection() reports by index.
    EXPECT_EQ(combo->insertPolicy(), QComboBox::NoInsert);
    // Twelve is the length of the longest list, the boat counts.
    EXPECT_EQ(combo->maxVisibleItems(), 12);
}

// The order matters as much as the texts, since the choice is reported by index. The counts run
// downwards: "12" is row 0 and "1" is row 11, so a count n sits at row 12 - n.
INSTANTIATE_TEST_SUITE_P(
    AtCreation, Form6Lists,
    testing::Values(ListCase{"ComboBox1",
                             {"Финал", "Группа 1", "Группа 2", "Группа 3", "Группа 4", "Группа 5",
                              "Группа 6", "Группа 7", "Группа 8"}},
                    ListCase{"ComboBox2",
                             {"Стандарт, 8 мин", "Эксперт, 6 мин", "Моно, 6 мин", "Гидро, 5 мин",
                              "Эко-Тим, 18 мин"}},
                    ListCase{"ComboBox3",
                             {"12", "11", "10", "9", "8", "7", "6", "5", "4", "3", "2", "1"}},
                    ListCase{"ComboBox4",
                             {"Заезд 1", "Заезд 2", "Заезд 3", "Заезд 4", "Заезд 5", "Заезд 6",
                              "Заезд 7", "Заезд 8"}}),
    [](const testing::TestParamInfo<ListCase>& info) { return std::string(info.param.name); });

// The text is compared for labels, buttons and line edits; for the combo boxes it stays empty and
// is not looked at.
struct ControlCase {
    const char* name;
    QPoint position;
    QSize size;  // empty for labels, which take the size of their text
    const char* text;
};
void PrintTo(const ControlCase& c, std::ostream* out) {
    *out << c.name;
}

class Form6Controls : public Form6Test, public testing::WithParamInterface<ControlCase> {};

TEST_P(Form6Controls, SitWhereLaidOutWithTheirTexts) {
    const ControlCase& expected = GetParam();
    const auto* control = form->findChild<QWidget*>(expected.name);
    ASSERT_NE(control, nullptr);
    // Positions are relative to the parent, so the table's coordinates hold only for direct
    // children of the form.
    EXPECT_EQ(control->parentWidget(), form.get());
    EXPECT_EQ(control->pos(), expected.position);
    // One table covers all kinds of control; the casts pick the checks that suit the real type.
    if (const auto* label = qobject_cast<const QLabel*>(control)) {
        EXPECT_EQ(label->text(), utf8(expected.text));
        EXPECT_EQ(label->size(), label->sizeHint());
    } else {
        EXPECT_EQ(control->size(), expected.size);
    }
    if (const auto* button = qobject_cast<const QPushButton*>(control)) {
        EXPECT_EQ(button->text(), utf8(expected.text));
        // Push buttons inside a QDialog are autoDefault unless told otherwise, and Enter would
        // then click one of them. Form6Keys relies on this being off.
        EXPECT_FALSE(button->autoDefault());
        EXPECT_FALSE(button->isDefault());
        // The buttons have a larger font of their own; the form's is 11 pixels.
        EXPECT_EQ(button->font().pixelSize(), 13);
    }
    if (const auto* field = qobject_cast<const QLineEdit*>(control)) {
        EXPECT_EQ(field->text(), utf8(expected.text));
    }
}

INSTANTIATE_TEST_SUITE_P(
    AtCreation, Form6Controls,
    testing::Values(ControlCase{"Select", {8, 18}, {}, "Выберите группу"},
                    ControlCase{"ComboBox1", {8, 32}, {161, 21}, ""},
                    ControlCase{"Label2", {184, 16}, {}, "Выберите кол-во участников"},
                    ControlCase{"ComboBox3", {184, 32}, {161, 21}, ""},
                    ControlCase{"Label3", {8, 64}, {}, "Выберите заезд"},
                    ControlCase{"ComboBox4", {8, 80}, {161, 21}, ""},
                    ControlCase{"Label1", {184, 64}, {}, "Выберите класс"},
                    ControlCase{"ComboBox2", {184, 80}, {161, 21}, ""},
                    ControlCase{"Label4", {72, 112}, {}, "Круг не может быть бестрее, чем (сек):"},
                    ControlCase{"Edit1", {112, 128}, {121, 21}, "5"},
                    ControlCase{"Button1", {48, 160}, {105, 33}, "Начать гонку"},
                    ControlCase{"Button2", {200, 159}, {105, 33}, "Отмена"}),
    [](const testing::TestParamInfo<ControlCase>& info) { return std::string(info.param.name); });

TEST_F(Form6Test, WindowIsAFixedHiddenDialogWithoutCaptionButtons) {
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->windowTitle(), utf8("Параметры гонки"));
    EXPECT_EQ(form->size(), QSize(353, 202));
    EXPECT_EQ(form->minimumSize(), form->maximumSize());
    const Qt::WindowFlags flags = form->windowFlags();
    // This hint turns off the default title bar decorations, so just the ones asked for explicitly
    // appear.
    EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
    EXPECT_TRUE(flags & Qt::WindowTitleHint);
    for (const Qt::WindowType hint : {Qt::WindowCloseButtonHint, Qt::WindowMinimizeButtonHint,
                                      Qt::WindowMaximizeButtonHint, Qt::WindowSystemMenuHint})
        EXPECT_FALSE(flags & hint) << hint;
    EXPECT_EQ(form->font().family(), "MS Sans Serif");
    EXPECT_EQ(form->font().pixelSize(), 11);
    EXPECT_EQ(form->palette().color(QPalette::Window), form->palette().color(QPalette::Button));
    EXPECT_FALSE(form->params_accepted);
    // Start is usable from the beginning because each list opens with its first row selected.
    EXPECT_TRUE(form->Button1->isEnabled());
}

TEST_F(Form6Test, FocusMovesInTheLaidOutOrder) {
    // Tab order differs from the visual order: the heat list and the lap field come after both
    // buttons.
    const std::vector<QWidget*> expected = {form->ComboBox1, form->ComboBox2, form->ComboBox3,
                                            form->Button1,   form->Button2,   form->ComboBox4,
                                            form->Edit1};
    const std::set<QWidget*> named(expected.begin(), expected.end());
    std::vector<QWidget*> order;
    QWidget* widget = form->ComboBox1;
    for (int step = 0; step < 100 && order.size() < expected.size(); ++step) {
        // Inner parts of the controls, such as a combo box's line edit, are links of the chain too
        // and are skipped. As the chain is a ring, a missing control would show up as ComboBox1
        // coming round again in its place.
        if (named.count(widget) != 0 && (order.empty() || order.back() != widget))
            order.push_back(widget);
        widget = widget->nextInFocusChain();
    }
    EXPECT_EQ(order, expected);
}

TEST_F(Form6Test, ShowingCentresOnTheScreen) {
    form->show();
    const QPoint centre = form->screen()->availableGeometry().center();
    const QPoint shown = form->frameGeometry().center();
    EXPECT_LE((shown - centre).manhattanLength(), 1) << shown.x() << "," << shown.y();
    form->hide();
}

// An expected index of -1 means that the typed text matches no row.
struct TypedCase {
    const char* name;
    const char* list;
    const char* text;
    int expected_index;
};
void PrintTo(const TypedCase& c, std::ostream* out) {
    *out << c.name;
}

class Form6Typing : public Form6Test, public testing::WithParamInterface<TypedCase> {};

TEST_P(Form6Typing, SelectsOnlyAnExactItemAndEnablesStartAccordingly) {
    QComboBox* combo = list(GetParam().list);
    const QString text = utf8(GetParam().text);
    type_into(combo->lineEdit(), text);
    EXPECT_EQ(combo->currentIndex(), GetParam().expected_index);
    // The field must keep exactly what was typed; completing "Стандарт, 8 ми" to the full item
    // would fail here.
    EXPECT_EQ(combo->lineEdit()->text(), text);
    // The other three lists stay on row 0, so the list under test alone decides whether start is
    // enabled.
    EXPECT_EQ(form->Button1->isEnabled(), GetParam().expected_index != -1);
    for (QComboBox* other : {form->ComboBox1, form->ComboBox2, form->ComboBox3, form->ComboBox4}) {
        if (other == combo) continue;
        EXPECT_EQ(other->currentIndex(), 0) << other->objectName().toStdString();
    }
}

// The group numbers equal their rows because the final takes row 0, so "Группа 3" is row 3. "1"
// must give row 11 although "12", "11" and "10" begin with it, and "заезд 2" differs from an item
// only by the case of its first letter.
INSTANTIATE_TEST_SUITE_P(
    Texts, Form6Typing,
    testing::Values(TypedCase{"group_letters", "ComboBox1", "abc", -1},
                    TypedCase{"group_item", "ComboBox1", "Группа 3", 3},
                    TypedCase{"class_item", "ComboBox2", "Моно, 6 мин", 2},
                    TypedCase{"class_prefix", "ComboBox2", "Стандарт, 8 ми", -1},
                    TypedCase{"count_one", "ComboBox3", "1", 11},
                    TypedCase{"count_thirteen", "ComboBox3", "13", -1},
                    TypedCase{"count_emptied", "ComboBox3", "", -1},
                    TypedCase{"heat_other_case", "ComboBox4", "заезд 2", -1},
                    TypedCase{"heat_item", "ComboBox4", "Заезд 8", 7}),
    [](const testing::TestParamInfo<TypedCase>& info) { return std::string(info.param.name); });

TEST_F(Form6Test, PickingAnItemAfterTypingEnablesStartAgain) {
    type_into(form->ComboBox4->lineEdit(), "x");
    ASSERT_FALSE(form->Button1->isEnabled());
    // After the unmatched "x" the index is -1, so one step down lands on row 0 and not on row 1.
    QTest::keyClick(form->ComboBox4, Qt::Key_Down);
    EXPECT_EQ(form->ComboBox4->currentIndex(), 0);
    EXPECT_EQ(form->ComboBox4->currentText(), utf8("Заезд 1"));
    EXPECT_TRUE(form->Button1->isEnabled());
}

TEST_F(Form6Test, StartStaysDisabledWhileAnyListHasNoItem) {
    type_into(form->ComboBox1->lineEdit(), "x");
    type_into(form->ComboBox2->lineEdit(), "y");
    QTest::keyClick(form->ComboBox1, Qt::Key_Down);
    EXPECT_EQ(form->ComboBox1->currentIndex(), 0);
    // The group list is valid again, but the class list still holds "y", so one repaired list is
    // not enough.
    EXPECT_FALSE(form->Button1->isEnabled());
    QTest::keyClick(form->ComboBox2, Qt::Key_Down);
    EXPECT_TRUE(form->Button1->isEnabled());
}

TEST_F(Form6Test, SelectionFromTheProgramLeavesTheStartButtonAlone) {
    // Setting an index from code does not touch the start button, in either direction; its state
    // follows only when CheckSelection is called. Code that changes a list has to make that call
    // itself.
    form->ComboBox2->setCurrentIndex(-1);
    EXPECT_TRUE(form->Button1->isEnabled());
    form->CheckSelection();
    EXPECT_FALSE(form->Button1->isEnabled());
    form->ComboBox2->setCurrentIndex(1);
    EXPECT_FALSE(form->Button1->isEnabled());
    form->CheckSelection();
    EXPECT_TRUE(form->Button1->isEnabled());
}

TEST_F(Form6Test, SelectionReportsIndexesAndTheFieldText) {
    // Two steps down from row 0 give row 2. Below, "4" lies at row 12 - 4 = 8, and seven steps in
    // the heat list reach its last row, 7.
    QTest::keyClick(form->ComboBox1, Qt::Key_Down);
    QTest::keyClick(form->ComboBox1, Qt::Key_Down);
    type_into(form->ComboBox2->lineEdit(), utf8("Гидро, 5 мин"));
    type_into(form->ComboBox3->lineEdit(), "4");
    for (int i = 0; i < 7; ++i) QTest::keyClick(form->ComboBox4, Qt::Key_Down);
    // The last character is a Cyrillic letter and takes the non-ASCII path of type_into. The text
    // comes back with it, so selection() hands over the field as typed and does not reduce it to a
    // number.
    type_into(form->Edit1, utf8("12с"));
    const engine::ParamSelection chosen = form->selection();
    EXPECT_EQ(chosen.group_index, 2);
    EXPECT_EQ(chosen.class_index, 3);
    EXPECT_EQ(chosen.count_index, 8);
    EXPECT_EQ(chosen.heat_index, 7);
    EXPECT_EQ(chosen.min_lap_text, "12с");
}

TEST_F(Form6Test, StartAcceptsAndHides) {
    EXPECT_TRUE(run_modal([&] { click(form->Button1); }));
    EXPECT_TRUE(form->params_accepted);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(Form6Test, CancelAfterAnAcceptLeavesItFalse) {
    // The flag starts as false, so only after an accept does the check show that cancel really
    // clears it.
    ASSERT_TRUE(run_modal([&] { click(form->Button1); }));
    EXPECT_TRUE(run_modal([&] { click(form->Button2); }));
    EXPECT_FALSE(form->params_accepted);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(Form6Test, DisabledStartCannotCloseTheDialog) {
    bool stayed_open = false;
    // The result is ignored because the dialog is expected to be still open, which run_modal
    // reports as false.
    run_modal([&] {
        type_into(form->Edit1, "7");
        // No row reads "99", so the index becomes -1 and start is disabled before the click
        // reaches it.
        type_into(form->ComboBox3->lineEdit(), "99");
        click(form->Button1);
        stayed_open = form->isVisible();
    });
    EXPECT_TRUE(stayed_open);
    EXPECT_FALSE(form->params_accepted);
}

// A list left without a selection by the program, not by the operator, so
// the start button is still enabled: its command keeps the dialog open and
// disables it instead of accepting what no table row stands for.
TEST_F(Form6Test, StartWithAListWithoutARowStaysOpenAndDisablesItself) {
    for (QComboBox* list : {form->ComboBox1, form->ComboBox2, form->ComboBox3, form->ComboBox4}) {
        SCOPED_TRACE(list->objectName().toStdString());
        form->params_accepted = false;
        bool stayed_open = false;
        bool start_enabled_before = false;
        run_modal([&] {
            // Goes through the program and not the keyboard, which leaves start enabled; that is
            // the state in which the handler has to check the lists itself.
            list->setCurrentIndex(-1);
            start_enabled_before = form->Button1->isEnabled();
            // Called directly, so the handler runs whatever the button's state; an index of -1
            // must lead neither to an exception nor to an accept.
            EXPECT_NO_THROW(form->Button1Click());
            stayed_open = form->isVisible();
        });
        EXPECT_TRUE(start_enabled_before);
        EXPECT_TRUE(stayed_open);
        EXPECT_FALSE(form->params_accepted);
        EXPECT_FALSE(form->Button1->isEnabled());
        // The same form serves all four passes, so the list gets a row back and CheckSelection
        // enables start again for the next one.
        list->setCurrentIndex(0);
        form->CheckSelection();
    }
}

TEST_F(Form6Test, SelectionsAndTextSurviveToTheNextShowing) {
    ASSERT_TRUE(run_modal([&] {
        for (int i = 0; i < 3; ++i) QTest::keyClick(form->ComboBox1, Qt::Key_Down);
        type_into(form->Edit1, "9");
        click(form->Button1);
    }));
    // Both values are read while the second showing is open, so a reset on opening would be
    // noticed. The starting -1 is no valid row and cannot pass by accident.
    int group_at_reopen = -1;
    QString field_at_reopen;
    ASSERT_TRUE(run_modal([&] {
        group_at_reopen = form->ComboBox1->currentIndex();
        field_at_reopen = form->Edit1->text();
        click(form->Button2);
    }));
    EXPECT_EQ(group_at_reopen, 3);
    EXPECT_EQ(form->ComboBox1->currentText(), utf8("Группа 3"));
    EXPECT_EQ(field_at_reopen, "9");
    EXPECT_EQ(form->selection().group_index, 3);
}

TEST_F(Form6Test, ClosingOtherwiseCountsAsCancel) {
    ASSERT_TRUE(run_modal([&] { click(form->Button1); }));
    ASSERT_TRUE(form->params_accepted);
    // Closing the window ends exec() like the cancel button and clears the flag left true by the
    // accept before it.
    EXPECT_TRUE(run_modal([&] { form->close(); }));
    EXPECT_FALSE(form->params_accepted);
    EXPECT_FALSE(form->isVisible());
}

struct KeyCase {
    const char* name;
    const char* focus;
    Qt::Key key;
};
void PrintTo(const KeyCase& c, std::ostream* out) {
    *out << c.name;
}

class Form6Keys : public Form6Test, public testing::WithParamInterface<KeyCase> {};

TEST_P(Form6Keys, NeitherEscapeNorEnterClosesOrDecides) {
    // Starting from false reveals a key that accepts, starting from true one that cancels; either
    // start alone would miss the other fault.
    for (const bool accepted_before : {false, true}) {
        bool stayed_open = false;
        form->params_accepted = accepted_before;
        run_modal([&] {
            // findChild searches only below the form, so the form itself has to be recognised by
            // its own object name.
            QWidget* target = form->objectName() == GetParam().focus
                                  ? form.get()
                                  : form->findChild<QWidget*>(GetParam().focus);
            target->setFocus();
            QTest::keyClick(target, GetParam().key);
            stayed_open = form->isVisible();
        });
        EXPECT_TRUE(stayed_open) << "accepted before: " << accepted_before;
        // Read after run_modal has ended the open dialog with done(), so neither showing it, nor
        // the key, nor that ending may touch the flag.
        EXPECT_EQ(form->params_accepted, accepted_before);
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, Form6Keys,
                         testing::Values(KeyCase{"escape_on_list", "ComboBox1", Qt::Key_Escape},
                                         KeyCase{"return_on_list", "ComboBox1", Qt::Key_Return},
                                         KeyCase{"escape_on_field", "Edit1", Qt::Key_Escape},
                                         KeyCase{"enter_on_field", "Edit1", Qt::Key_Enter},
                                         KeyCase{"return_on_start", "Button1", Qt::Key_Return},
                                         KeyCase{"escape_on_cancel", "Button2", Qt::Key_Escape},
                                         KeyCase{"return_on_cancel", "Button2", Qt::Key_Return},
                                         KeyCase{"escape_on_dialog", "Form6", Qt::Key_Escape}),
                         [](const testing::TestParamInfo<KeyCase>& info) {
                             return std::string(info.param.name);
                         });

// The race day's entries as the board gives them to the dialog: group 1 of the expert class has
// seven boats, group 2 eight (with a gap), the hydro final none.
class Form6EntriesTest : public Form6Test {
  protected:
    // The keys are the class and group names that the dialog passes to its source, not the texts
    // shown in the lists.
    std::map<std::pair<std::string, std::string>, int32_t> entered = {
        {{"Eco-expert", "Group1"}, 7},
        {{"Eco-expert", "Group2"}, 8},
        {{"Eco-hydro", "Group1"}, 3},
    };
    void SetUp() override {
        // The lambda reads `entered` at each call, so a test can change the map later and the
        // dialog sees the new value the next time it asks.
        form->set_entered_boats([this](std::string_view race_class, std::string_view group) {
            const auto it = entered.find({std::string(race_class), std::string(group)});
            // Zero stands for no entries and makes the dialog leave the count as it is.
            return it != entered.end() ? it->second : 0;
        });
    }
    // The operator moves a list by the keyboard, as the e2e tests and the operator do.
    static void step(QComboBox* list, int steps) {
        // Positive steps go down the list. In the count list that means fewer boats, so -1 there
        // adds one.
        for (int i = 0; i < std::abs(steps); ++i) {
            QTest::keyClick(list, steps > 0 ? Qt::Key_Down : Qt::Key_Up);
        }
    }
    QString count() const { return form->ComboBox3->currentText(); }
};

TEST_F(Form6EntriesTest, PickingAClassAndAGroupWithEntriesSetsTheirHighestNumber) {
    step(form->ComboBox2, 1);  // "Эксперт, 6 мин": the final has no entries
    // Still the count the dialog opened with, since the source answered 0.
    EXPECT_EQ(count(), "12");
    step(form->ComboBox1, 1);  // "Группа 1"
    EXPECT_EQ(count(), "7");
    step(form->ComboBox1, 1);  // "Группа 2", after group 1 was armed
    EXPECT_EQ(count(), "8");
    // Eight boats are row 12 - 8 = 4 of the descending list.
    EXPECT_EQ(form->selection().count_index, engine::count_items - 8);
    EXPECT_TRUE(form->Button1->isEnabled());
    // The two steps pass through "Моно, 6 мин", which has no entries either, so the 8 set for the
    // expert class survives both.
    step(form->ComboBox2, 2);  // "Гидро, 5 мин", still group 2: none entered, the count stays
    EXPECT_EQ(count(), "8");
    step(form->ComboBox1, -1);  // hydro group 1
    EXPECT_EQ(count(), "3");
}

TEST_F(Form6EntriesTest, TypedClassOrGroupCountsAsAPick) {
    // The group is still the final here, for which nothing is entered, so the 8 can come only from
    // the group typed next.
    type_into(form->ComboBox2->lineEdit(), utf8("Эксперт, 6 мин"));
    type_into(form->ComboBox1->lineEdit(), utf8("Группа 2"));
    EXPECT_EQ(count(), "8");
}

TEST_F(Form6EntriesTest, TheOperatorsCountStaysUntilTheNextPickOfClassOrGroup) {
    step(form->ComboBox2, 1);
    step(form->ComboBox1, 1);
    ASSERT_EQ(count(), "7");
    // One step up goes from "7" at row 5 to "8" at row 4.
    step(form->ComboBox3, -1);  // one boat more than entered: a late competitor
    EXPECT_EQ(count(), "8");
    // Starting a race does not give up the operator's count; it is checked again at the next
    // showing.
    ASSERT_TRUE(run_modal([&] { click(form->Button1); }));
    EXPECT_EQ(form->selection().count_index, engine::count_items - 8);
    // Shown again, with the entries unchanged or not, the operator's count is kept.
    entered[{"Eco-expert", "Group1"}] = 6;
    QString at_reopen;
    ASSERT_TRUE(run_modal([&] {
        at_reopen = count();
        click(form->Button2);
    }));
    EXPECT_EQ(at_reopen, "8");
    // A new pick ends the hold on the operator's count. Group 2 also has 8 entries, so this step
    // alone would not show it; going back to group 1 does, by giving the changed 6.
    step(form->ComboBox1, 1);
    EXPECT_EQ(count(), "8");
    step(form->ComboBox1, -1);
    EXPECT_EQ(count(), "6");
}

TEST_F(Form6EntriesTest, ShowingFollowsEntriesChangedSinceWhenTheCountWasLeftAlone) {
    step(form->ComboBox2, 1);
    step(form->ComboBox1, 1);
    ASSERT_EQ(count(), "7");
    // Nobody has touched the count list, so the 7 is still the dialog's own proposal and may be
    // replaced when it is shown again.
    entered[{"Eco-expert", "Group1"}] = 9;  // an entry added between two heats
    QString at_reopen;
    ASSERT_TRUE(run_modal([&] {
        // Read inside the modal loop, so the new count has to be in place by the time the operator
        // can act, not just after closing.
        at_reopen = count();
        click(form->Button2);
    }));
    EXPECT_EQ(at_reopen, "9");
}

// A day without entries: the source answers 0 for everything, and the dialog behaves as one
// without a source, the count the operator's alone.
TEST_F(Form6Test, WithoutEntriesPickingClassOrGroupLeavesTheCount) {
    for (const bool with_source : {false, true}) {
        SCOPED_TRACE(with_source ? "a source without entries" : "no source");
        // Replaces the fixture's form so that each pass starts from a count of 12 and without a
        // source.
        form = std::make_unique<TForm6>();
        if (with_source)
            form->set_entered_boats([](std::string_view, std::string_view) { return 0; });
        // Five steps down from "12" give "7", a count that differs from the initial one, so a
        // reset would be visible.
        for (int i = 0; i < 5; ++i) QTest::keyClick(form->ComboBox3, Qt::Key_Down);
        ASSERT_EQ(form->ComboBox3->currentText(), "7");
        QTest::keyClick(form->ComboBox2, Qt::Key_Down);
        QTest::keyClick(form->ComboBox1, Qt::Key_Down);
        QTest::keyClick(form->ComboBox1, Qt::Key_Down);
        EXPECT_EQ(form->ComboBox3->currentText(), "7");
        // Showing the dialog asks for entries as well, so the count is checked once more after a
        // full showing.
        ASSERT_TRUE(run_modal([&] { click(form->Button2); }));
        EXPECT_EQ(form->ComboBox3->currentText(), "7");
        EXPECT_TRUE(form->Button1->isEnabled());
    }
}

}  // namespace
