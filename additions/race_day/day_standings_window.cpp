/*
 * Shows a day's rankings by class and its list of races, and lets the operator change what counts.
 * All content comes from RaceDay: its changed signal runs refill, which rebuilds the day list,
 * notes, tabs and races. Cells carry the journal, boat and description of their heat as hidden
 * data, and the context menus read these to add or remove penalties or leave a race out. The menus
 * and controls only ask RaceDay for a change and do not edit the tables themselves. Because a
 * rebuild can happen while a menu or question is open, handlers copy what they need first.
 */
#include "additions/race_day/day_standings_window.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "additions/race_day/race_day.h"
#include "board/remembered_window.h"
#include "event/entries.h"
#include "event/sheet_columns.h"
#include "event/sheet_files.h"
#include "event/sheet_texts.h"
#include "platform/qt/shell.h"

namespace board {
namespace {

// What a cell stands for is kept under these roles, so the handlers never have to parse the shown
// text.
constexpr int journal_role = Qt::UserRole;
constexpr int boat_role = Qt::UserRole + 1;
constexpr int subject_role = Qt::UserRole + 2;

QString text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

// Leaving out the editable flag makes the cell read-only while it can still be selected. Numbers
// are aligned to the right.
QTableWidgetItem* item(const QString& shown, bool number = false) {
    auto* cell = new QTableWidgetItem(shown);
    cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    if (number) cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return cell;
}

// The custom policy makes the table emit customContextMenuRequested, which opens the menus here.
// Selection is limited to one cell because a heat's menu acts on a single boat in a single heat.
QTableWidget* new_table(QWidget* parent, const QString& name) {
    auto* table = new QTableWidget(parent);
    table->setObjectName(name);
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectItems);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->setWordWrap(false);
    return table;
}

}  // namespace

DayStandingsWindow::DayStandingsWindow(RaceDay& day, QWidget* parent)
    : QWidget(parent, Qt::Window), day_(day) {
    setObjectName(QStringLiteral("DayStandingsWindow"));
    setWindowTitle(QStringLiteral("Итоги дня"));
    // Kept as a replaceable function, so the question can be answered without a dialog. It returns
    // empty text only for a cancelled question; OK with nothing typed gives one space, which
    // penalize turns back into an empty reason.
    ask_reason = [this] {
        bool ok = false;
        const QString reason = QInputDialog::getText(this, QStringLiteral("Штраф: минус круг"),
                                                     penalty_subject + QStringLiteral("\nПричина:"),
                                                     QLineEdit::Normal, {}, &ok);
        return ok ? (reason.isEmpty() ? QStringLiteral(" ") : reason) : QString();
    };

    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("День:"), this));
    days_ = new QComboBox(this);
    days_->setObjectName(QStringLiteral("DaySelect"));
    bar->addWidget(days_);
    bar->addSpacing(12);
    bar->addWidget(new QLabel(QStringLiteral("Засчитывать заездов:"), this));
    best_of_ = new QSpinBox(this);
    best_of_->setObjectName(QStringLiteral("BestOf"));
    best_of_->setRange(1, event::max_best_of);
    bar->addWidget(best_of_);
    bar->addStretch();
    auto* entries = new QPushButton(QStringLiteral("Участники…"), this);
    auto* write = new QPushButton(QStringLiteral("Записать итоги"), this);
    write->setObjectName(QStringLiteral("WriteSheet"));
    auto* page = new QPushButton(QStringLiteral("Открыть страницу итогов"), this);
    page->setObjectName(QStringLiteral("OpenSheetPage"));
    bar->addWidget(entries);
    bar->addWidget(write);
    bar->addWidget(page);
    layout->addLayout(bar);

    // What the race day's thread is doing for this window, and what the last save came to.
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("DaySaveStatus"));
    status_->setTextFormat(Qt::PlainText);
    status_->setWordWrap(true);
    layout->addWidget(status_);
    notes_ = new QLabel(this);
    notes_->setObjectName(QStringLiteral("DayNotes"));
    notes_->setWordWrap(true);
    notes_->setTextFormat(Qt::PlainText);
    layout->addWidget(notes_);
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("DayTabs"));
    layout->addWidget(tabs_, 3);
    layout->addWidget(
        new QLabel(QStringLiteral("Заезды дня (правый щелчок: «Не учитывать заезд»):"), this));
    races_ = new_table(this, QStringLiteral("RacesOfDay"));
    races_->setMinimumHeight(100);
    races_->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(races_, 1);  // grows with the window, as the rankings do
    resize(1260, 700);
    remember_window(this, QStringLiteral("day_standings"));

    // activated comes only from the user's choice, so refill can rebuild the list without
    // switching the day.
    connect(days_, &QComboBox::activated, this, [this](int index) {
        const QVariant v = days_->itemData(index);
        const QList<QVariant> parts = v.toList();
        // The three parts are the year, month and day that refill stored with the item.
        if (parts.size() == 3) day_.set_day({parts[0].toInt(), parts[1].toInt(), parts[2].toInt()});
    });
    connect(best_of_, &QSpinBox::valueChanged, this, [this](int n) {
        // valueChanged also fires when refill sets the number, and filling_ keeps that from being
        // sent back to the day as a change.
        if (!filling_) report(day_.set_best_of(n));
    });
    connect(entries, &QPushButton::clicked, &day_, &RaceDay::open_entries);
    // Files that could not be written are said by the race day itself.
    connect(write, &QPushButton::clicked, this, [this] { day_.write_sheet(); });
    // The page of the class shown, written first, opened for the browser to print once the
    // thread has written it.
    connect(page, &QPushButton::clicked, this, [this] {
        const int shown = tabs_->currentIndex();
        const auto& classes = day_.sheet().classes;
        // The index of a tab is used as the index of its class. This holds because refill adds one
        // tab for each class in the sheet's order, even when its rankings are empty.
        if (shown < 0 || shown >= static_cast<int>(classes.size())) return;
        // Remembers the number of the write request and the file to open when it is done. Another
        // click replaces the pair, so only the page asked for last is opened.
        open_page_ = {day_.write_sheet(),
                      text(event::sheet_base_name(
                               classes[static_cast<std::size_t>(shown)].class_token, day_.day()) +
                           ".html")};
    });
    connect(&day_, &RaceDay::sheet_written, this, [this](uint64_t seq, const QStringList& failed) {
        // A later write will do as well: when 5 was asked for, 4 is ignored, and 5 or 6 opens the
        // page. 0 means no page is waiting.
        if (open_page_.first == 0 || seq < open_page_.first) return;
        const QString name = open_page_.second;
        // Cleared before opening, so the next write of the sheets does not open the page again.
        open_page_ = {};
        // A class left out meanwhile has no page any more.
        if (failed.isEmpty() && QFileInfo::exists(day_.folder() + '/' + name))
            platform::open_with_viewer(day_.folder() + '/' + name);
    });
    connect(&day_, &RaceDay::status_changed, this, [this] { status_->setText(day_.status()); });
    // The signal tells only of later changes, so the present status is taken once by hand.
    status_->setText(day_.status());
    connect(races_, &QTableWidget::customContextMenuRequested, this,
            &DayStandingsWindow::show_race_menu);
    connect(&day_, &RaceDay::changed, this, &DayStandingsWindow::refill);
    // The first fill; after it the window follows the day's changed signal.
    refill();
}

// Empty for a missing cell and for one that belongs to no raced heat. Callers take empty as
// nothing to act on.
std::string DayStandingsWindow::journal_of(const QTableWidgetItem* cell) {
    return cell != nullptr ? cell->data(journal_role).toString().toStdString() : std::string();
}

// Without a cell or a stored boat the answer is 0, so the journal has to be checked first.
int32_t DayStandingsWindow::boat_of(const QTableWidgetItem* cell) {
    return cell != nullptr ? cell->data(boat_role).toInt() : 0;
}

// RaceDay answers a request with the reason it was refused, or empty text. Only a refusal is
// shown.
void DayStandingsWindow::report(const QString& refused) {
    if (!refused.isEmpty()) platform::show_message(refused);
}

void DayStandingsWindow::penalize(const QTableWidgetItem* cell) {
    // Taken before the question: the tables may be filled anew while it is open.
    const std::string journal = journal_of(cell);
    const int32_t boat = boat_of(cell);
    if (journal.empty()) return;
    // The last use of the cell. After the question only the copied journal and boat are used. The
    // subject has to be set before asking, as the dialog prints it above the reason.
    penalty_subject = cell->data(subject_role).toString();
    const QString reason = ask_reason();
    if (reason.isEmpty()) return;
    // A reason of nothing but spaces is passed on as empty; any other text goes as typed.
    report(day_.add_penalty(journal, boat, reason.trimmed().isEmpty() ? QString() : reason));
}

// A penalty is named by its id, since one boat may have several in the same heat.
void DayStandingsWindow::take_back_penalty(int64_t id) {
    report(day_.remove_penalty(id));
}

// The present state is read from the day's book at the moment of the call and turned round, so it
// does not depend on what a menu said when it was opened.
void DayStandingsWindow::toggle_left_out(const std::string& journal_name) {
    const auto& out = day_.book().left_out;
    const bool now_out = std::find(out.begin(), out.end(), journal_name) != out.end();
    report(day_.set_left_out(journal_name, !now_out));
}

void DayStandingsWindow::show_heat_menu(QTableWidget* table, const QPoint& at) {
    // A right-click makes its cell the current one; the menu key opens on the current one.
    const QTableWidgetItem* cell = table->currentItem();
    if (cell == nullptr) cell = table->itemAt(at);
    const std::string journal = journal_of(cell);
    // Cells for the name, totals or a heat not raced carry no journal, so they open no menu.
    if (journal.empty()) return;
    const int32_t boat = boat_of(cell);
    QMenu menu(this);
    // A copy outside the table, with the hidden data included. A refill while the menu or the
    // question is open deletes the original, but this one lasts until the menu has returned.
    auto* held = new QTableWidgetItem(*cell);
    menu.addAction(QStringLiteral("Штраф: минус круг…"), this, [this, held] { penalize(held); });
    for (const event::Penalty& p : day_.book().penalties) {
        // One item for each penalty of this boat in this heat; those of other boats or races are
        // passed over.
        if (p.journal_name != journal || p.boat != boat) continue;
        menu.addAction(QStringLiteral("Снять штраф «%1»").arg(text(p.reason)), this,
                       [this, id = p.id] { take_back_penalty(id); });
    }
    menu.addSeparator();
    menu.addAction(QStringLiteral("Не учитывать заезд"), this,
                   [this, journal] { toggle_left_out(journal); });
    // Runs until the menu closes, and a chosen action runs within it, so the copy may be deleted
    // only afterwards.
    menu.exec(table->viewport()->mapToGlobal(at));
    delete held;
}

void DayStandingsWindow::show_race_menu(const QPoint& at) {
    const QTableWidgetItem* cell = races_->currentItem();
    if (cell == nullptr) cell = races_->itemAt(at);
    if (cell == nullptr) return;
    // Only the first column holds the journal's name, so it is read from there whichever cell of
    // the row was clicked.
    const std::string journal = journal_of(races_->item(cell->row(), 0));
    const auto& out = day_.book().left_out;
    // Decides the wording only; toggle_left_out looks the state up again when the item is chosen.
    const bool now_out = std::find(out.begin(), out.end(), journal) != out.end();
    QMenu menu(this);
    menu.addAction(
        now_out ? QStringLiteral("Учитывать заезд") : QStringLiteral("Не учитывать заезд"), this,
        [this, journal] { toggle_left_out(journal); });
    menu.exec(races_->viewport()->mapToGlobal(at));
}

// Lays a ranking out by the column descriptions from event::sheet_table: each gives a heading, the
// heat it belongs to and a function that makes the cell from a row. A change of columns there
// therefore appears here without further work.
void DayStandingsWindow::fill_ranking(QTableWidget* table, const event::Ranking& r) {
    const std::vector<event::SheetColumn> columns = event::sheet_table(r.heats);
    table->clear();
    table->setColumnCount(static_cast<int>(columns.size()));
    table->setRowCount(static_cast<int>(r.rows.size()));
    QStringList header;
    // Two lines a heading, so that eight heats fit the window.
    for (const event::SheetColumn& c : columns)
        header << text(c.heading).replace(QStringLiteral(", "), QStringLiteral(",\n"));
    table->setHorizontalHeaderLabels(header);
    for (int row = 0; row < static_cast<int>(r.rows.size()); ++row) {
        const event::SheetRow& s = r.rows[static_cast<std::size_t>(row)];
        for (int col = 0; col < static_cast<int>(columns.size()); ++col) {
            const event::SheetColumn& column = columns[static_cast<std::size_t>(col)];
            const event::SheetCell cell = column.cell(s);
            QTableWidgetItem* c = nullptr;
            // Each kind must create an item, since the code below uses it unchecked for heat
            // columns. A new kind needs its own case.
            switch (cell.kind) {
                case event::CellKind::entered:
                    // Typed text may hold line breaks; they become spaces so that the row stays
                    // one line high.
                    c = item(text(cell.text).replace('\n', ' '));
                    break;
                case event::CellKind::text:
                    c = item(text(cell.text));
                    break;
                case event::CellKind::count:
                case event::CellKind::seconds:
                    // Counts and times are both shown with their marks added and aligned to the
                    // right.
                    c = item(text(cell.text + cell.marks), true);
                    break;
            }
            // Heat 0 marks a column that belongs to no heat, such cells getting no hidden data,
            // emphasis or tooltip.
            if (column.heat != 0) {
                const int32_t k = column.heat;
                // Indexed by the heat's number itself, with no shift by one: heat 3 is heats[3].
                const event::HeatCell& h = s.heats[static_cast<std::size_t>(k)];
                QStringList tip;
                for (const event::Penalty& p : h.penalties) {
                    tip << QStringLiteral("Штраф: минус круг — %1").arg(text(p.reason));
                }
                // Only a heat the boat raced gets a journal, and this is what lets show_heat_menu
                // open on the cell.
                if (h.raced) {
                    c->setData(journal_role, text(h.journal_name));
                    c->setData(boat_role, h.boat);
                    c->setData(subject_role, QStringLiteral("%1 — %2, заезд %3")
                                                 .arg(text(s.name).replace('\n', ' '),
                                                      text(event::group_text_of(s.group_token)),
                                                      QString::number(k)));
                }
                // Heats that count towards the result stand out in bold and underlined.
                if (cell.counted) {
                    QFont bold = c->font();
                    bold.setBold(true);
                    bold.setUnderline(true);
                    c->setFont(bold);
                }
                c->setToolTip(tip.join('\n'));
            }
            table->setItem(row, col, c);
        }
    }
}

// Rebuilds everything from the day's present sheet and keeps only the chosen tab. filling_ must
// stay set from the first line to the last, so a return added in between would have to clear it,
// or the best-of box would stop working.
void DayStandingsWindow::refill() {
    filling_ = true;
    const event::DaySheet& sheet = day_.sheet();
    days_->clear();
    for (const event::Day& d : day_.days()) {
        days_->addItem(text(event::day_text(d)), QList<QVariant>{d.year, d.month, d.day});
        // The item just added is the last one, hence count - 1.
        if (d == day_.day()) days_->setCurrentIndex(days_->count() - 1);
    }
    best_of_->setValue(sheet.best_of);

    QStringList notes;
    if (!day_.store_note().isEmpty()) notes << day_.store_note();
    for (const event::RaceNote& n : sheet.notes) notes << text(n.journal_name + ": " + n.text);
    notes << text(event::rule_line(sheet.best_of)) + QStringLiteral(" * — заезд засчитан.");
    notes_->setText(notes.join('\n'));

    // Remembered as a position, not as a class; it is -1 on the first fill, when there are no tabs
    // yet.
    const int shown = tabs_->currentIndex();
    while (tabs_->count() > 0) {
        QWidget* page = tabs_->widget(0);
        // removeTab takes the page out of the tabs but does not delete it, so that is arranged
        // below.
        tabs_->removeTab(0);
        // Later: a right-click of one of its tables may be what filled the window anew. Until
        // then it is nameless, so nothing finds it.
        page->setObjectName(QString());
        for (QTableWidget* table : page->findChildren<QTableWidget*>())
            table->setObjectName(QString());
        page->hide();
        page->deleteLater();
    }
    QTableWidget* first_table = nullptr;
    for (const event::ClassSheet& c : sheet.classes) {
        auto* page = new QWidget;
        page->setObjectName(text("Class_" + c.class_token));
        auto* v = new QVBoxLayout(page);
        // Adds one ranking with its title to the page; an empty ranking leaves neither title nor
        // table.
        const auto add = [&](const event::Ranking& ranking, const char* prefix) {
            if (ranking.rows.empty()) return;
            v->addWidget(new QLabel(text(event::ranking_title(c.class_token, ranking)), page));
            QTableWidget* table = new_table(page, text(prefix + c.class_token));
            fill_ranking(table, ranking);
            connect(table, &QTableWidget::customContextMenuRequested, this,
                    [this, table](const QPoint& at) { show_heat_menu(table, at); });
            // The height is shared by the number of rows: a final of 6 and groups of 18 get one
            // part to three.
            v->addWidget(table, static_cast<int>(ranking.rows.size()));
            // The keyboard starts on the leader's first heat.
            if (first_table == nullptr) first_table = table;
            // This also gives the context menu a current cell when it is opened from the keyboard.
            table->setCurrentCell(0, static_cast<int>(event::leading_columns));
        };
        // The final goes first, so it stands on top and, when it has rows, is the table that takes
        // the keyboard.
        add(c.final_ranking, "Final_");
        add(c.qualifying, "Groups_");
        tabs_->addTab(page, text(event::class_text_of(c.class_token)));
    }
    // If there are now fewer classes and the position is gone, the tabs keep their own choice.
    if (shown >= 0 && shown < tabs_->count()) tabs_->setCurrentIndex(shown);
    // The keyboard is moved only when the first tab was shown or there was none, so a rebuild does
    // not pull it to a table on another tab.
    if (first_table != nullptr && shown <= 0) first_table->setFocus();

    races_->clear();
    races_->setColumnCount(2);
    races_->setHorizontalHeaderLabels({QStringLiteral("Заезд"), QStringLiteral("Учёт")});
    races_->setRowCount(static_cast<int>(sheet.races.size()));
    for (int row = 0; row < static_cast<int>(sheet.races.size()); ++row) {
        const event::DayRaceLine& line = sheet.races[static_cast<std::size_t>(row)];
        QTableWidgetItem* name = item(text(event::race_line_text(line)));
        // The journal's name goes on the first column only, where show_race_menu looks for it.
        name->setData(journal_role, text(line.journal_name));
        name->setToolTip(text(line.journal_name));
        races_->setItem(row, 0, name);
        const std::string use = event::race_use_text(line.use);
        // An empty text for the use means the race counts, and this is spelled out for the
        // operator.
        races_->setItem(row, 1, item(use.empty() ? QStringLiteral("учитывается") : text(use)));
    }
    filling_ = false;
}

}  // namespace board
