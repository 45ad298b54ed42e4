/*
 * Collects the settings of a race from four editable lists and a text field. A pick or typed text
 * first settles the list's index, then runs that list's handler, which may preset the count from
 * the entries and enables the start button only while all four lists have a selection. Starting
 * checks the whole selection through the engine before the dialog closes, and params_accepted
 * tells the owner how it closed. List positions double as indexes into the engine's tables, so the
 * order in which items are added matters.
 */
#include "board/Unit6.h"

#include <QKeyEvent>
#include <utility>

#include "board/dialog_window.h"
#include "board/paste_guard.h"

using dialog_window::make_label;
using dialog_window::utf8;

namespace {

constexpr int client_width = 353;
constexpr int client_height = 202;
constexpr int list_rows = 12;

// A drop-down list whose field also takes typed text; typed text that is no
// item leaves the list without a selection.
QComboBox* make_list(QWidget* parent, const char* name, int left, int top) {
    auto* list = new QComboBox(parent);
    list->setObjectName(name);
    list->setGeometry(left, top, 161, 21);
    // The line edit exists only from here on, so guard_paste and setCompleter must come after this
    // call.
    list->setEditable(true);
    // Otherwise Enter would add the typed text as a new item, and the indexes would no longer
    // match the engine's tables.
    list->setInsertPolicy(QComboBox::NoInsert);
    board::guard_paste(list->lineEdit());
    list->setMaxVisibleItems(list_rows);
    // Inline completion would turn a few typed letters into an item the
    // operator never chose.
    list->setCompleter(nullptr);
    return list;
}

QPushButton* make_button(QWidget* parent, const char* name, const QRect& geometry,
                         const QFont& font) {
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setGeometry(geometry);
    button->setFont(font);
    // Enter must not press a button by itself.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

// Follows the operator's typing: the list selects the item whose text was
// typed exactly, and no item otherwise. QComboBox would keep the old index.
void follow_typed_text(QComboBox* list, const QString& text) {
    // findText gives -1 when nothing matches, which is also the index of a list without a
    // selection. Typing on from one unknown text to another therefore returns at the next line.
    const int match = list->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (match == list->currentIndex()) return;
    QLineEdit* field = list->lineEdit();
    // Read before the index changes, since replacing the field's text moves the cursor.
    const int cursor = field->cursorPosition();
    list->setCurrentIndex(match);
    // Dropping the selection empties the field; the operator's text stays.
    if (field->text() != text) {
        // setText does not emit textEdited, so this does not call the handler again.
        field->setText(text);
        field->setCursorPosition(cursor);
    }
}

}  // namespace

TForm6::TForm6(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName("Form6");
    setFixedSize(client_width, client_height);
    dialog_window::use_button_face(this);
    setFont(dialog_window::sans_serif(11));

    Select = make_label(this, "Select", 8, 18);
    ComboBox1 = make_list(this, "ComboBox1", 8, 32);
    Label2 = make_label(this, "Label2", 184, 16);
    ComboBox3 = make_list(this, "ComboBox3", 184, 32);
    Label3 = make_label(this, "Label3", 8, 64);
    ComboBox4 = make_list(this, "ComboBox4", 8, 80);
    Label1 = make_label(this, "Label1", 184, 64);
    ComboBox2 = make_list(this, "ComboBox2", 184, 80);
    Label4 = make_label(this, "Label4", 72, 112);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName("Edit1");
    Edit1->setGeometry(112, 128, 121, 21);
    board::guard_paste(Edit1);
    const QFont button_font = dialog_window::sans_serif(13);
    Button1 = make_button(this, "Button1", QRect(48, 160, 105, 33), button_font);
    Button2 = make_button(this, "Button2", QRect(200, 159, 105, 33), button_font);

    // The count list's items are part of its layout, not of FormCreate.
    for (int racers = engine::count_items; racers >= 1; --racers)
        ComboBox3->addItem(QString::number(racers));

    // The tab order differs from the layout: both buttons come before the heat list and the lap
    // field.
    setTabOrder(ComboBox1, ComboBox2);
    setTabOrder(ComboBox2, ComboBox3);
    setTabOrder(ComboBox3, Button1);
    setTabOrder(Button1, Button2);
    setTabOrder(Button2, ComboBox4);
    setTabOrder(ComboBox4, Edit1);
    ComboBox1->setFocus();

    // activated and textEdited come only from the operator, never from setCurrentIndex.
    const std::pair<QComboBox*, void (TForm6::*)()> handlers[] = {
        {ComboBox1, &TForm6::ComboBox1Change},
        {ComboBox2, &TForm6::ComboBox2Change},
        {ComboBox3, &TForm6::ComboBox3Change},
        {ComboBox4, &TForm6::ComboBox4Change},
    };
    for (const auto& [list, handler] : handlers) {
        // activated also comes when the operator picks the item already selected, so picking the
        // same group again still runs its handler.
        connect(list, &QComboBox::activated, this, handler);
        connect(list->lineEdit(), &QLineEdit::textEdited, this,
                [this, list = list, handler = handler](const QString& text) {
                    // The index must be settled first, because the handler reads currentIndex to
                    // set the count and the start button.
                    follow_typed_text(list, text);
                    (this->*handler)();
                });
    }
    connect(Button1, &QPushButton::clicked, this, &TForm6::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm6::Button2Click);

    FormCreate();
}

void TForm6::FormCreate() {
    Select->setText(utf8("Выберите группу"));
    Label2->setText(utf8("Выберите кол-во участников"));
    Label3->setText(utf8("Выберите заезд"));
    Label1->setText(utf8("Выберите класс"));
    Label4->setText(utf8("Круг не может быть бестрее, чем (сек):"));
    for (QLabel* label : {Select, Label2, Label3, Label1, Label4}) label->adjustSize();

    ComboBox1->clear();
    // Items are added in table order, so a list index can be used directly on the engine's table;
    // the class and heat lists below do the same.
    for (const auto& entry : engine::group_table) ComboBox1->addItem(utf8(entry.item));
    ComboBox2->clear();
    for (const auto& entry : engine::class_table) ComboBox2->addItem(utf8(entry.item));
    ComboBox4->clear();
    for (const auto& entry : engine::heat_table) ComboBox4->addItem(utf8(entry.item));

    Edit1->setText("5");
    params_accepted = false;
    Button1->setEnabled(true);
    // No handler runs for these calls, so the start button is enabled by hand above and the count
    // stays at count_items until a pick or a showing consults the entries.
    for (QComboBox* list : {ComboBox1, ComboBox2, ComboBox3, ComboBox4}) list->setCurrentIndex(0);

    setWindowTitle(utf8("Параметры гонки"));
    Button1->setText(utf8("Начать гонку"));
    Button2->setText(utf8("Отмена"));
}

// Copies the indexes as they stand, -1 included, and the lap text unparsed;
// settings_from_selection judges them.
engine::ParamSelection TForm6::selection() const {
    engine::ParamSelection chosen;
    chosen.group_index = ComboBox1->currentIndex();
    chosen.class_index = ComboBox2->currentIndex();
    chosen.count_index = ComboBox3->currentIndex();
    chosen.heat_index = ComboBox4->currentIndex();
    chosen.min_lap_text = Edit1->text().toStdString();
    return chosen;
}

void TForm6::CheckSelection() {
    // The lap text is not looked at here; text the engine does not accept is met only when the
    // start button is pressed.
    const bool all_selected = ComboBox1->currentIndex() != -1 && ComboBox2->currentIndex() != -1 &&
                              ComboBox3->currentIndex() != -1 && ComboBox4->currentIndex() != -1;
    Button1->setEnabled(all_selected);
}

void TForm6::set_entered_boats(EnteredBoats source) {
    // Nothing is preset at once; the source is first asked at the next group or class pick, or the
    // next showing.
    entered_boats_ = std::move(source);
}

bool TForm6::follow_entries() {
    if (!entered_boats_) return false;
    const int group = ComboBox1->currentIndex();
    const int race_class = ComboBox2->currentIndex();
    // Typed text that names no item gives -1, which must not reach the tables.
    if (group < 0 || group >= static_cast<int>(engine::group_table.size()) || race_class < 0 ||
        race_class >= static_cast<int>(engine::class_table.size())) {
        return false;
    }
    const int32_t boats =
        entered_boats_(engine::class_table[race_class].token, engine::group_table[group].token);
    // 0 means no entries, and a number above count_items has no item; both leave the count as it
    // is.
    if (boats < 1 || boats > engine::count_items) return false;
    // With 3 boats this selects index count_items - 3, the item "3". The call emits no activated,
    // so count_by_hand_ stays false.
    ComboBox3->setCurrentIndex(engine::count_items - boats);
    return true;
}

void TForm6::ComboBox1Change() {
    // A new group drops the operator's own count, even where the entries then give none.
    count_by_hand_ = false;
    follow_entries();
    // Comes after follow_entries, which may have given the count list a selection it lacked.
    CheckSelection();
}
void TForm6::ComboBox2Change() {
    count_by_hand_ = false;
    follow_entries();
    CheckSelection();
}
void TForm6::ComboBox3Change() {
    // Typed text counts as well, even when it matches no item.
    count_by_hand_ = true;
    CheckSelection();
}
void TForm6::ComboBox4Change() {
    CheckSelection();
}

void TForm6::Button1Click() {
    // Only a selection that gives race settings closes the dialog as accepted.
    if (!engine::settings_from_selection(selection(), {}).ok()) {
        // Disables the button if a list has no selection. If only the lap text was refused, the
        // button stays enabled and the dialog stays open for a correction.
        CheckSelection();
        return;
    }
    // Set before accept(), so that whoever reacts to the closing already reads the new value.
    params_accepted = true;
    QDialog::accept();
}

void TForm6::Button2Click() {
    params_accepted = false;
    QDialog::reject();
}

void TForm6::reject() {
    // Clears a true left over from an earlier accepted showing.
    params_accepted = false;
    QDialog::reject();
}

void TForm6::keyPressEvent(QKeyEvent* event) {
    if (dialog_window::is_dismiss_key(event)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TForm6::showEvent(QShowEvent* event) {
    dialog_window::centre_on_screen(this);
    // Entries changed since the last showing (a late entry) move a count the operator left alone.
    if (!count_by_hand_ && follow_entries()) CheckSelection();
    QDialog::showEvent(event);
}
