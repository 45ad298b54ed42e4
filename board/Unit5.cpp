/*
 * Builds a fixed-size information window: four labels, a text area and one button. The constructor
 * lays out the widgets and then calls FormCreate, which fills in the Russian texts. After that the
 * same window is shown and hidden again rather than rebuilt: show_or_raise brings it up, showEvent
 * centres it and Button1Click hides it, while closeEvent, reject and keyPressEvent block the other
 * usual ways of closing a dialog.
 */
#include "board/Unit5.h"

#include <QCloseEvent>
#include <QKeyEvent>

#include "board/contact_address.h"
#include "board/dialog_window.h"
#include "board/paste_guard.h"

// The header's extern declaration has to come first: a const pointer at namespace scope is
// otherwise local to its own file.
const char* const contact_address = ECOBOARD_CONTACT_ADDRESS;

using dialog_window::make_label;
using dialog_window::utf8;

namespace {

constexpr int client_width = 364;
constexpr int client_height = 314;

}  // namespace

TForm5::TForm5(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName("Form5");
    setModal(false);
    setFixedSize(client_width, client_height);
    dialog_window::use_button_face(this);
    setFont(dialog_window::sans_serif(11));

    Label1 = make_label(this, "Label1", 72, 8);
    Label2 = make_label(this, "Label2", 32, 24);
    Label3 = make_label(this, "Label3", 112, 48);
    Label4 = make_label(this, "Label4", 48, 76);

    Memo1 = new board::PasteSafePlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->setGeometry(18, 96, 327, 177);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab moves on to the button, as in a one-line field.
    Memo1->setTabChangesFocus(true);

    Button1 = new QPushButton(this);
    Button1->setObjectName("Button1");
    Button1->setGeometry(142, 284, 75, 25);
    // A push button inside a QDialog is auto-default unless told otherwise, and Enter would then
    // press it.
    Button1->setAutoDefault(false);
    Button1->setDefault(false);

    setTabOrder(Button1, Memo1);
    Button1->setFocus();
    connect(Button1, &QPushButton::clicked, this, &TForm5::Button1Click);

    FormCreate();
}

void TForm5::FormCreate() {
    Label1->setText(utf8("Программа управления подсчетом кругов "));
    Label2->setText(utf8("и отображения результатов соревнований в классе Zelvar-Eco"));
    Label3->setText(utf8("Версия 0.2а от 01/05/2007"));
    Label4->setText(utf8("ВНИМАНИЕ: это еще не отлаженная альфа-версия!"));
    // make_label is given no size, so the labels are sized here, once their texts are known.
    for (QLabel* label : {Label1, Label2, Label3, Label4}) label->adjustSize();

    Memo1->clear();
    const QString lines[] = {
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
    for (const QString& line : lines) Memo1->appendPlainText(line);
    // With both scroll bars off, code has to bring the view back to the first line after the
    // appends.
    Memo1->moveCursor(QTextCursor::Start);

    setWindowTitle(utf8("О программе"));
    Button1->setText(utf8("Закрыть"));
}

void TForm5::show_or_raise() {
    if (!isVisible()) show();
    raise();
    activateWindow();
}

void TForm5::Button1Click() {
    // Hides directly, because close() would be refused by closeEvent and reject() does nothing
    // here.
    hide();
}

void TForm5::closeEvent(QCloseEvent* event) {
    event->ignore();
}

void TForm5::reject() {}

void TForm5::keyPressEvent(QKeyEvent* event) {
    // Accepting the event stops it from going on to the parent, and the early return keeps QDialog
    // from acting on it.
    if (dialog_window::is_dismiss_key(event)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TForm5::showEvent(QShowEvent* event) {
    dialog_window::centre_on_screen(this);
    QDialog::showEvent(event);
}
