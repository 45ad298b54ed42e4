/*
 * Pastes into the text fields of two dialogs and checks that a clipboard without content leaves
 * their text alone, while real text still arrives. Field and Gesture name the combinations; the
 * fixture turns a Field into the widget that takes the input and reads its text back, and paste
 * turns a Gesture into key or mouse events. The order matters: the text is noted, then selected,
 * then the gesture is sent, so that a paste which merely deletes the selection is noticed. The
 * last test calls the text box's own insertion functions without going through events.
 */
#include "board/paste_guard.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>

#include "board/Unit5.h"
#include "board/Unit6.h"

namespace {

// Every field of the program that takes typed text.
enum class Field { about_text, shortest_lap, group_list, count_list, heat_list, class_list };
enum class Gesture { ctrl_v, shift_insert, middle_click };

// The names end up in the names of the tests, so they hold letters alone and differ from one
// another.
const char* field_name(Field field) {
    switch (field) {
        case Field::about_text:
            return "AboutText";
        case Field::shortest_lap:
            return "ShortestLap";
        case Field::group_list:
            return "GroupList";
        case Field::count_list:
            return "CountList";
        case Field::heat_list:
            return "HeatList";
        case Field::class_list:
            return "ClassList";
    }
    // Reached just for a value outside the enumeration. Without a default label, a compiler that
    // checks switches can point out a field added later and not handled here.
    return "";
}

const char* gesture_name(Gesture gesture) {
    switch (gesture) {
        case Gesture::ctrl_v:
            return "CtrlV";
        case Gesture::shift_insert:
            return "ShiftInsert";
        case Gesture::middle_click:
            return "MiddleClick";
    }
    return "";
}

void PrintTo(Field field, std::ostream* out) {
    *out << field_name(field);
}
void PrintTo(Gesture gesture, std::ostream* out) {
    *out << gesture_name(gesture);
}

// The events go straight to the given widget, so the caller picks the one that handles this kind
// of input: keys and clicks differ for a text box with a viewport.
void paste(QWidget* target, Gesture gesture) {
    switch (gesture) {
        case Gesture::ctrl_v:
            QTest::keyClick(target, Qt::Key_V, Qt::ControlModifier);
            break;
        case Gesture::shift_insert:
            QTest::keyClick(target, Qt::Key_Insert, Qt::ShiftModifier);
            break;
        case Gesture::middle_click:
            QTest::mouseClick(target, Qt::MiddleButton, {}, QPoint(5, 5));
            break;
    }
}

// Both dialogs, shown, with the clipboard holding a source without any format:
// what an empty X11 clipboard hands to a paste.
class EmptyClipboard : public testing::Test {
  protected:
    void SetUp() override {
        about->show();
        params->show();
        // The clipboard takes ownership of the QMimeData, so the test doesn't delete it.
        QGuiApplication::clipboard()->setMimeData(new QMimeData);
    }
    // The clipboard belongs to the application and outlives the fixture; what one test put there
    // must not reach the next.
    void TearDown() override { QGuiApplication::clipboard()->clear(); }

    // The widget that takes the gesture, and a way to read its text.
    QWidget* target(Field field) const {
        // A scrolling text box gets its mouse events through its viewport, not through the box
        // itself.
        if (field == Field::about_text) return about->Memo1->viewport();
        return line(field);
    }
    // Gives null for the about text, which is no line edit; target, text_of and select_all deal
    // with that field before they call this.
    QLineEdit* line(Field field) const {
        switch (field) {
            case Field::shortest_lap:
                return params->Edit1;
            case Field::group_list:
                return params->ComboBox1->lineEdit();
            case Field::count_list:
                return params->ComboBox3->lineEdit();
            case Field::heat_list:
                return params->ComboBox4->lineEdit();
            case Field::class_list:
                return params->ComboBox2->lineEdit();
            case Field::about_text:
                break;
        }
        return nullptr;
    }
    QString text_of(Field field) const {
        return field == Field::about_text ? about->Memo1->toPlainText() : line(field)->text();
    }
    // Selects the whole text, so that a paste of nothing would show by deleting it.
    void select_all(Field field) const {
        if (field == Field::about_text) {
            about->Memo1->setFocus();
            about->Memo1->selectAll();
        } else {
            line(field)->setFocus();
            line(field)->selectAll();
        }
    }

    // GoogleTest makes a new fixture object for each test, so the dialogs start with their initial
    // text whatever an earlier test pasted.
    std::unique_ptr<TForm5> about = std::make_unique<TForm5>();
    std::unique_ptr<TForm6> params = std::make_unique<TForm6>();
};

class PasteIntoEveryField : public EmptyClipboard,
                            public testing::WithParamInterface<std::tuple<Field, Gesture>> {};

// Runs for six fields times three gestures, 18 tests.
TEST_P(PasteIntoEveryField, WithAnEmptyClipboardChangesNothing) {
    const auto [field, gesture] = GetParam();
    const QString before = text_of(field);
    // With an empty field the comparison at the end would hold even if the paste had deleted the
    // text.
    ASSERT_FALSE(before.isEmpty());
    select_all(field);
    // A gesture on the about text's viewport reaches the text box; keys go to the box itself.
    paste(field == Field::about_text && gesture != Gesture::middle_click ? about->Memo1
                                                                         : target(field),
          gesture);
    EXPECT_EQ(text_of(field), before);
}

INSTANTIATE_TEST_SUITE_P(Fields, PasteIntoEveryField,
                         testing::Combine(testing::Values(Field::about_text, Field::shortest_lap,
                                                          Field::group_list, Field::count_list,
                                                          Field::heat_list, Field::class_list),
                                          testing::Values(Gesture::ctrl_v, Gesture::shift_insert,
                                                          Gesture::middle_click)),
                         [](const testing::TestParamInfo<std::tuple<Field, Gesture>>& info) {
                             // Joined without a separator, as in AboutTextCtrlV.
                             return std::string(field_name(std::get<0>(info.param))) +
                                    gesture_name(std::get<1>(info.param));
                         });

TEST_F(EmptyClipboard, TextInTheClipboardIsStillPasted) {
    QGuiApplication::clipboard()->setText("12");
    // The selection is replaced, so the field holds "12" and nothing of its former text.
    select_all(Field::shortest_lap);
    paste(params->Edit1, Gesture::ctrl_v);
    EXPECT_EQ(params->Edit1->text(), "12");

    about->Memo1->setFocus();
    // Moving the cursor also drops any selection, so here the pasted text goes in front of what is
    // there instead of replacing it.
    about->Memo1->moveCursor(QTextCursor::Start);
    paste(about->Memo1, Gesture::shift_insert);
    EXPECT_TRUE(about->Memo1->toPlainText().startsWith("12" + QString::fromUtf8("Пожалуйста")));
}

// The text box's own entry points, as a drop or the context menu reach them.
class OpenTextEdit : public board::PasteSafePlainTextEdit {
  public:
    using PasteSafePlainTextEdit::canInsertFromMimeData;
    using PasteSafePlainTextEdit::insertFromMimeData;
};

// Covers a null source, a source without formats and one with text, in that order, on a single box
// whose text carries over.
TEST(PasteSafeText, IgnoresAMissingOrEmptySourceAndTakesText) {
    OpenTextEdit edit;
    edit.setPlainText("kept");
    QMimeData empty;
    EXPECT_FALSE(edit.canInsertFromMimeData(nullptr));
    EXPECT_FALSE(edit.canInsertFromMimeData(&empty));
    // Called although canInsertFromMimeData has just said no: the insertion has to ignore such
    // sources by itself and not rely on being asked first.
    edit.insertFromMimeData(nullptr);
    edit.insertFromMimeData(&empty);
    EXPECT_EQ(edit.toPlainText(), "kept");

    QMimeData text;
    text.setText(" and more");
    // setPlainText leaves the cursor at the start, where the new text would come before "kept".
    edit.moveCursor(QTextCursor::End);
    EXPECT_TRUE(edit.canInsertFromMimeData(&text));
    edit.insertFromMimeData(&text);
    EXPECT_EQ(edit.toPlainText(), "kept and more");
}

}  // namespace
