/*
 * Checks an about dialog that is created once and then shown and hidden again. Creation tests read
 * a form that has not been shown: label texts and places, memo lines, window flags and tab order.
 * Behaviour tests call show_or_raise first, then click, press keys or close, and judge the outcome
 * by isVisible. The fixture builds a new TForm5 for each test, so edits and visibility do not
 * carry over, and a QApplication has to exist before the first test because the fixture creates
 * widgets.
 */
#include "board/Unit5.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QTextBlock>
#include <memory>
#include <ostream>
#include <vector>

namespace {

QString utf8(const char* text) {
    return QString::fromUtf8(text);
}

class Form5Test : public testing::Test {
  protected:
    std::unique_ptr<TForm5> form = std::make_unique<TForm5>();
};

// The name serves as the object name to look up, the printed parameter and the suffix of the test
// name, so it must be unique and a valid identifier.
struct LabelCase {
    const char* name;
    QPoint position;
    const char* text;
};
// GoogleTest finds this by argument-dependent lookup; without it a failing case would be printed
// as raw bytes.
void PrintTo(const LabelCase& c, std::ostream* out) {
    *out << c.name;
}

class Form5Labels : public Form5Test, public testing::WithParamInterface<LabelCase> {};

TEST_P(Form5Labels, CarryTheirTextsWhereLaidOut) {
    const auto* label = form->findChild<QLabel*>(GetParam().name);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), utf8(GetParam().text));
    EXPECT_EQ(label->pos(), GetParam().position);
    // Labels have no size in the table: it follows from text and font.
    EXPECT_EQ(label->size(), label->sizeHint());
}

INSTANTIATE_TEST_SUITE_P(
    AtCreation, Form5Labels,
    testing::Values(
        LabelCase{"Label1", {72, 8}, "Программа управления подсчетом кругов "},
        LabelCase{"Label2", {32, 24}, "и отображения результатов соревнований в классе Zelvar-Eco"},
        LabelCase{"Label3", {112, 48}, "Версия 0.2а от 01/05/2007"},
        LabelCase{"Label4", {48, 76}, "ВНИМАНИЕ: это еще не отлаженная альфа-версия!"}),
    [](const testing::TestParamInfo<LabelCase>& info) { return std::string(info.param.name); });

TEST_F(Form5Test, VersionLetterIsCyrillic) {
    const QString version = form->Label3->text();
    // For "Версия 0.2а" the search gives 7, and 7 + 3 = 10 is the index of the letter right after
    // the number.
    const int after = version.indexOf("0.2") + 3;
    // U+0430 looks the same as Latin "a" (U+0061), so the literal in the label table cannot show a
    // reader which one is meant.
    EXPECT_EQ(version.at(after), QChar(0x0430));
}

TEST_F(Form5Test, MemoHoldsTheTwelveLinesInOrder) {
    // The empty entry stands for the blank line between the address and the list of changes.
    const QStringList expected = {
        utf8("Пожалуйста, присылайте свои комментарии,"),
        utf8("пожелания и сообщения об обнаруженных ошибках"),
        utf8("на адрес: ") + utf8(contact_address),
        QString(),
        utf8("Список изменений:"),
        utf8("1) Счетчики кругов теперь 3-х разрядные"),
        utf8("2) Добавлен параметр \"круг не может быть быстрее чем\""),
        utf8("3) Если у участников одинаковое кол-во кругов и"),
        utf8("секунд, то им присваиваются одинаковые места"),
        utf8("4) Изменен цвет часов - теперь их должно быть видно"),
        utf8("на монохроматических мониторах"),
        utf8("5) Добавлена поддержка групп и заездов"),
    };
    QStringList lines;
    // A block is a paragraph, so lines that are merely wrapped at the widget's width do not add
    // entries.
    for (QTextBlock block = form->Memo1->document()->begin(); block.isValid(); block = block.next())
        lines << block.text();
    EXPECT_EQ(lines, expected);
}

TEST_F(Form5Test, MemoWrapsWithoutScrollBarsAndStaysEditable) {
    const QPlainTextEdit* memo = form->Memo1;
    EXPECT_EQ(memo->geometry(), QRect(18, 96, 327, 177));
    EXPECT_EQ(memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_FALSE(memo->isReadOnly());
}

TEST_F(Form5Test, WindowIsAFixedHiddenModelessDialog) {
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(form->isModal());
    EXPECT_EQ(form->windowModality(), Qt::NonModal);
    EXPECT_EQ(form->windowTitle(), utf8("О программе"));
    EXPECT_EQ(form->size(), QSize(364, 314));
    // Equal limits are what stop the user from resizing the window.
    EXPECT_EQ(form->minimumSize(), form->maximumSize());
    const Qt::WindowFlags flags = form->windowFlags();
    for (const Qt::WindowType hint : {Qt::WindowCloseButtonHint, Qt::WindowMinimizeButtonHint,
                                      Qt::WindowMaximizeButtonHint, Qt::WindowSystemMenuHint})
        EXPECT_FALSE(flags & hint) << hint;
    EXPECT_EQ(form->font().family(), "MS Sans Serif");
    EXPECT_EQ(form->font().pixelSize(), 11);
    EXPECT_EQ(form->palette().color(QPalette::Window), form->palette().color(QPalette::Button));
    EXPECT_EQ(form->Button1->geometry(), QRect(142, 284, 75, 25));
    EXPECT_EQ(form->Button1->text(), utf8("Закрыть"));
}

TEST_F(Form5Test, FocusGoesFromTheButtonToTheText) {
    // The text box's own parts sit in the chain too; only the two controls count.
    std::vector<QWidget*> order;
    QWidget* widget = form->Button1;
    // The chain is a ring, so the button must turn up again after the memo. If the memo were not
    // in it, order would stay at one entry, and the step limit is what ends the loop.
    for (int step = 0; step < 50 && order.size() < 3; ++step) {
        if ((widget == form->Button1 || widget == form->Memo1) &&
            (order.empty() || order.back() != widget))
            order.push_back(widget);
        widget = widget->nextInFocusChain();
    }
    EXPECT_EQ(order, (std::vector<QWidget*>{form->Button1, form->Memo1, form->Button1}));
}

TEST_F(Form5Test, ShowingReturnsAtOnceAndCentres) {
    form->show_or_raise();
    // Reaching this line with the dialog visible is what modeless means.
    EXPECT_TRUE(form->isVisible());
    const QPoint centre = form->screen()->availableGeometry().center();
    // Centres are whole pixels, so halving an odd size may shift the result by one.
    EXPECT_LE((form->frameGeometry().center() - centre).manhattanLength(), 1);
}

TEST_F(Form5Test, TwoQuestionMarksShowOneDialog) {
    form->show_or_raise();
    const QPoint first_position = form->pos();
    form->show_or_raise();
    int shown = 0;
    // Hidden top-level widgets are listed too, hence the visibility test.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (qobject_cast<TForm5*>(window) != nullptr && window->isVisible()) ++shown;
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(form->pos(), first_position);
}

TEST_F(Form5Test, CloseButtonHidesAndTheSameDialogComesBack) {
    form->show_or_raise();
    form->Memo1->setPlainText("edited");
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    EXPECT_FALSE(form->isVisible());
    form->show_or_raise();
    EXPECT_TRUE(form->isVisible());
    // Hiding keeps the dialog, edits included.
    EXPECT_EQ(form->Memo1->toPlainText(), "edited");
}

TEST_F(Form5Test, WindowCloseIsRefused) {
    form->show_or_raise();
    // close() returns false when the close event is ignored, so the refusal has to come from the
    // form's own handling.
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());
}

TEST_F(Form5Test, EscapeAndEnterDoNotClose) {
    form->show_or_raise();
    // A plain QDialog rejects on Escape and clicks its default button on Enter, so both keys are
    // tried on the form and on its button.
    for (QWidget* target :
         {static_cast<QWidget*>(form.get()), static_cast<QWidget*>(form->Button1)})
        for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
            QTest::keyClick(target, key);
            EXPECT_TRUE(form->isVisible()) << target->objectName().toStdString() << " " << key;
        }
}

}  // namespace
