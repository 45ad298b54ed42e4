/*
 * Shows a race day's entries and boat substitutions as two editable tables and hands them back to
 * the day. load fills the tables from the day's book; edits then live only in the cells until save
 * reads them all through read_tables and passes the lists to RaceDay. Classes, groups and heats
 * are shown as words and turned back into tokens on reading. When the day has no entries, load
 * also looks for an earlier day's list, which take_previous can copy in. Refusals come back as
 * text, empty meaning accepted, and the buttons put that text in the status line or a message.
 */
#include "additions/race_day/day_entries_window.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "additions/race_day/race_day.h"
#include "event/entries_csv.h"
#include "platform/qt/shell.h"

namespace board {
namespace {

QString text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

// Starts with no rows; the header alone fixes the number of columns.
QTableWidget* new_table(QWidget* parent, const QString& name, const QStringList& header) {
    auto* table = new QTableWidget(0, static_cast<int>(header.size()), parent);
    table->setObjectName(name);
    table->setHorizontalHeaderLabels(header);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    return table;
}

// The row must already be inserted. The table takes ownership of each new item and deletes the one
// it replaces.
void set_row(QTableWidget* table, int row, const QStringList& cells) {
    for (int c = 0; c < cells.size(); ++c) table->setItem(row, c, new QTableWidgetItem(cells[c]));
}

// A cell that was never filled has no item at all, so it reads as empty text. Spaces around a
// typed value are dropped before it is compared or converted.
QString cell_text(const QTableWidget* table, int row, int col) {
    const QTableWidgetItem* cell = table->item(row, col);
    return cell != nullptr ? cell->text().trimmed() : QString();
}

// Empty or non-numeric text gives 0 with ok false, so callers must look at ok and not at the
// value.
int number_in(const QString& text, bool* ok) {
    return text.toInt(ok);
}

}  // namespace

DayEntriesWindow::DayEntriesWindow(RaceDay& day, QWidget* parent)
    : QWidget(parent, Qt::Window), day_(day) {
    setObjectName(QStringLiteral("DayEntriesWindow"));
    setWindowTitle(QStringLiteral("Участники"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(
        QStringLiteral("Класс: «Эксперт, 6 мин», «Эксперт» или «Eco-expert»; группа: «Группа 1».."
                       "«Группа 8» или «Финал»; номер 1-12: клавиша F гонщика в заездах группы; "
                       "транспондер — его номер, как его шлёт декодер (например 1A), или пусто."),
        this));
    QStringList entry_columns;
    // The headings come from the same list of columns as the event code uses, while add_entry_row
    // and read_tables address cells by fixed positions 0 to 6. A change in the order of that list
    // has to be followed in both.
    for (std::string_view c : event::entries_columns) entry_columns << text(std::string(c));
    entries_ = new_table(this, QStringLiteral("EntriesTable"), entry_columns);
    layout->addWidget(entries_, 3);
    auto* entry_bar = new QHBoxLayout;
    auto* add = new QPushButton(QStringLiteral("Добавить"), this);
    auto* remove = new QPushButton(QStringLiteral("Удалить"), this);
    auto* import = new QPushButton(QStringLiteral("Импорт…"), this);
    auto* export_ = new QPushButton(QStringLiteral("Экспорт…"), this);
    take_previous_ = new QPushButton(this);
    take_previous_->setObjectName(QStringLiteral("TakePreviousEntries"));
    // Stays hidden until load finds an earlier day to offer.
    take_previous_->hide();
    for (QPushButton* b : {add, remove, import, export_, take_previous_}) entry_bar->addWidget(b);
    entry_bar->addStretch();
    layout->addLayout(entry_bar);

    layout->addWidget(new QLabel(
        QStringLiteral("Замены в заездах: в заезде лодка с номером «Лодка» несла участника группы "
                       "с номером «Участник №»."),
        this));
    overrides_ =
        new_table(this, QStringLiteral("OverridesTable"),
                  {QStringLiteral("Класс"), QStringLiteral("Группа"), QStringLiteral("Заезд"),
                   QStringLiteral("Лодка"), QStringLiteral("Участник №")});
    layout->addWidget(overrides_, 1);
    auto* override_bar = new QHBoxLayout;
    auto* add_override = new QPushButton(QStringLiteral("Добавить замену"), this);
    auto* remove_override = new QPushButton(QStringLiteral("Удалить замену"), this);
    override_bar->addWidget(add_override);
    override_bar->addWidget(remove_override);
    override_bar->addStretch();
    auto* revert = new QPushButton(QStringLiteral("Отменить изменения"), this);
    auto* keep = new QPushButton(QStringLiteral("Сохранить"), this);
    keep->setObjectName(QStringLiteral("SaveEntries"));
    override_bar->addWidget(revert);
    override_bar->addWidget(keep);
    layout->addLayout(override_bar);
    status_ = new QLabel(this);
    status_->setWordWrap(true);
    status_->setTextFormat(Qt::PlainText);
    connect(&day_, &RaceDay::status_changed, this, [this] { status_->setText(day_.status()); });
    layout->addWidget(status_);
    resize(820, 560);

    connect(add, &QPushButton::clicked, this, [this] {
        // A new row starts with a valid class, group and number, so only the remaining cells need
        // typing. The number is 1 each time, whatever the other rows hold.
        add_entry_row({"Eco-expert", "Group1", 1, "", "", "", ""});
        // Column 3 is the name, the first cell left empty.
        entries_->setCurrentCell(entries_->rowCount() - 1, 3);
    });
    connect(remove, &QPushButton::clicked, this, [this] {
        // currentRow is -1 when no cell is current. The row goes from the table only; the day
        // keeps its entry until the lists are saved.
        if (entries_->currentRow() >= 0) entries_->removeRow(entries_->currentRow());
    });
    connect(add_override, &QPushButton::clicked, this, [this] {
        add_override_row({"Eco-expert", "Group1", "Race1", 1, 1});
    });
    connect(remove_override, &QPushButton::clicked, this, [this] {
        if (overrides_->currentRow() >= 0) overrides_->removeRow(overrides_->currentRow());
    });
    // Undoing is simply loading again: the tables are rebuilt from the day's book and unsaved
    // edits are dropped.
    connect(revert, &QPushButton::clicked, this, &DayEntriesWindow::load);
    connect(take_previous_, &QPushButton::clicked, this, [this] {
        const QString refused = take_previous();
        if (!refused.isEmpty()) status_->setText(refused);
    });
    connect(keep, &QPushButton::clicked, this, [this] {
        // Kept or not, the store says when its answer comes (status_changed).
        const QString refused = save();
        status_->setText(refused.isEmpty() ? day_.status() : refused);
    });
    connect(import, &QPushButton::clicked, this, [this] {
        const QString path =
            QFileDialog::getOpenFileName(this, QStringLiteral("Импорт участников"), day_.folder(),
                                         QStringLiteral("Таблица CSV (*.csv);;Все файлы (*)"));
        if (path.isEmpty()) return;
        const QString refused = day_.import_entries(path);
        if (!refused.isEmpty()) platform::show_message(refused);
        // The tables are rebuilt even after a refusal, which drops unsaved edits. load also clears
        // the status line, so the outcome has to be written after it.
        load();
        status_->setText(refused.isEmpty() ? day_.status() : refused);
    });
    connect(export_, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getSaveFileName(
            this, QStringLiteral("Экспорт участников"), day_.folder() + "/Участники.csv",
            QStringLiteral("Таблица CSV (*.csv)"));
        if (path.isEmpty()) return;
        // Only the path is passed, so the export is made from what the day holds and not from
        // edits still in the table.
        const QString refused = day_.export_entries(path);
        if (!refused.isEmpty()) platform::show_message(refused);
    });
}

// Appends one row, with tokens turned into the words that read_tables converts back. The order of
// the cells must match the positions read there.
void DayEntriesWindow::add_entry_row(const event::Entry& e) {
    const int row = entries_->rowCount();
    entries_->insertRow(row);
    set_row(entries_, row,
            {text(event::class_text_of(e.class_token)), text(event::group_text_of(e.group_token)),
             QString::number(e.number), text(e.name), text(e.club), text(e.start_number),
             text(e.transponder)});
}

// The counterpart for substitutions: class, group, heat, boat, then the number of the competitor
// who was carried.
void DayEntriesWindow::add_override_row(const event::HeatOverride& o) {
    const int row = overrides_->rowCount();
    overrides_->insertRow(row);
    set_row(overrides_, row,
            {text(event::class_text_of(o.class_token)), text(event::group_text_of(o.group_token)),
             text(event::heat_text_of(o.heat_token)), QString::number(o.boat),
             QString::number(o.entry_number)});
}

// Discards whatever the tables held, including unsaved edits, along with the status text and any
// earlier offer.
void DayEntriesWindow::load() {
    entries_->setRowCount(0);
    overrides_->setRowCount(0);
    for (const event::Entry& e : day_.book().entries) add_entry_row(e);
    for (const event::HeatOverride& o : day_.book().overrides) add_override_row(o);
    status_->clear();
    // A new day starts empty; the last race day's list is offered, never shared with it.
    previous_.reset();
    // The search for an earlier day is made only when this one has no entries, so a filled day
    // never shows the button.
    if (day_.book().entries.empty()) {
        previous_ = previous_entries(event::utf8_path(day_.folder().toStdString()), day_.day());
    }
    if (previous_) {
        take_previous_->setText(
            QStringLiteral("Взять участников с %1").arg(text(event::day_text(previous_->day))));
    }
    take_previous_->setVisible(previous_.has_value());
}

QString DayEntriesWindow::take_previous() {
    if (!previous_) return QStringLiteral("Нет дня с участниками до этого.");
    // A copy, because previous_ is reset below while the day and the number of entries are still
    // needed for the status text.
    const PreviousEntries taken = *previous_;
    // Written as this day's own rows: a change on either day leaves the other as it was. The
    // store keeps them on the race day's thread; the table shows them at once.
    const QString refused = day_.set_entries(taken.entries);
    // On a refusal the table, the offer and its button stay as they were, so the operator can try
    // again.
    if (!refused.isEmpty()) return refused;
    // Only the entries are replaced; rows in the substitutions table are left alone.
    entries_->setRowCount(0);
    for (const event::Entry& e : taken.entries) add_entry_row(e);
    previous_.reset();
    take_previous_->hide();
    status_->setText(
        QStringLiteral("Взято участников с %1: %2.")
            .arg(text(event::day_text(taken.day)), QString::number(taken.entries.size())));
    return {};
}

// Reads the rows from the top and stops at the first one that cannot stand, leaving its reason in
// fault. The lists are then incomplete, so a caller must check fault before using them.
DayEntriesWindow::Read DayEntriesWindow::read_tables() const {
    Read out;
    for (int row = 0; row < entries_->rowCount(); ++row) {
        const QString at = QStringLiteral("Участники, строка %1: ").arg(row + 1);
        const QString class_text = cell_text(entries_, row, 0);
        const QString group_text = cell_text(entries_, row, 1);
        const auto class_token = event::class_token_of(class_text.toStdString());
        const auto group_token = event::group_token_of(group_text.toStdString());
        bool ok = false;
        const int number = number_in(cell_text(entries_, row, 2), &ok);
        // One reason per row, tested in the order class, group, number. The number is only checked
        // for being a number here; its value is left to the check of the whole list below.
        if (!class_token)
            out.fault = at + QStringLiteral("неизвестный класс «%1»").arg(class_text);
        else if (!group_token)
            out.fault = at + QStringLiteral("неизвестная группа «%1»").arg(group_text);
        else if (!ok)
            out.fault = at + QStringLiteral("номер не число");
        // Must come before the row is stored, since the tokens are dereferenced there and are
        // empty when not recognised.
        if (!out.fault.isEmpty()) return out;
        out.entries.push_back(
            {*class_token, *group_token, number, cell_text(entries_, row, 3).toStdString(),
             cell_text(entries_, row, 4).toStdString(), cell_text(entries_, row, 5).toStdString(),
             event::transponder_of_text(cell_text(entries_, row, 6).toStdString())});
    }
    // Checks that need the whole list run once all rows are read, and before the substitutions, so
    // a fault in the entries is reported first.
    if (const std::string fault = event::entries_fault(out.entries); !fault.empty()) {
        out.fault = QStringLiteral("Участники: ") + text(fault);
        return out;
    }
    for (int row = 0; row < overrides_->rowCount(); ++row) {
        const QString at = QStringLiteral("Замены, строка %1: ").arg(row + 1);
        const auto class_token = event::class_token_of(cell_text(overrides_, row, 0).toStdString());
        const auto group_token = event::group_token_of(cell_text(overrides_, row, 1).toStdString());
        const QString heat = cell_text(overrides_, row, 2);
        // 0 stands for a heat that was not recognised, as real ones start at 1.
        int32_t heat_number = 0;
        for (int32_t k = 1; k <= 8; ++k) {
            const std::string token = "Race" + std::to_string(k);
            // Three spellings are taken for a heat: the words the table shows, the token, or the
            // bare number. For the third heat both \"Race3\" and \"3\" give 3.
            if (heat.toStdString() == event::heat_text_of(token) || heat == text(token) ||
                heat == QString::number(k)) {
                heat_number = k;
            }
        }
        bool boat_ok = false, entry_ok = false;
        const int boat = number_in(cell_text(overrides_, row, 3), &boat_ok);
        const int entry = number_in(cell_text(overrides_, row, 4), &entry_ok);
        if (!class_token || !group_token || heat_number == 0) {
            // Class, group and heat share one message, and it takes precedence over wrong numbers
            // in the same row.
            out.fault = at + QStringLiteral("класс, группа или заезд не распознаны");
        } else if (!boat_ok || !entry_ok || boat < 1 || boat > 12 || entry < 1 || entry > 12) {
            // Both ends are allowed: 12 passes, 0 and 13 are refused, and so is an empty cell,
            // because its conversion fails.
            out.fault = at + QStringLiteral("номера лодки и участника — от 1 до 12");
        }
        if (!out.fault.isEmpty()) return out;
        // Whichever spelling was typed, the heat is stored as its token, such as \"Race3\".
        out.overrides.push_back(
            {*class_token, *group_token, "Race" + std::to_string(heat_number), boat, entry});
    }
    return out;
}

// Nothing is passed to the day unless both tables read without a fault. The substitutions follow
// only once the entries are accepted. An empty result means the day took the lists; whether they
// were stored is told later through the status.
QString DayEntriesWindow::save() {
    const Read read = read_tables();
    if (!read.fault.isEmpty()) return read.fault;
    QString refused = day_.set_entries(read.entries);
    if (refused.isEmpty()) refused = day_.set_overrides(read.overrides);
    return refused;
}

}  // namespace board
