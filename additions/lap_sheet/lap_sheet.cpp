/*
 * Shows one racer's crossings in a window of their own and turns the official's clicks into engine
 * corrections. refresh() copies the record and the correction history, builds rows from them and
 * rewrites only the table rows that differ from rows_. The buttons and keys end in correct(),
 * add_moments(), undo() or redo(), which hand a correction to the board's correction flow, put a
 * refusal in the status line and refresh again. rows_ must match the table row for row, because a
 * selected row is turned back into a crossing through it. seen_last_pass_ms_, set by the same
 * refresh, goes with removals, transfers and additions.
 */
#include "additions/lap_sheet/lap_sheet.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "additions/lap_sheet/station_marks.h"
#include "board/board_face.h"
#include "board/correction_flow.h"
#include "board/race_time_text.h"
#include "board/stations_face.h"
#include "engine/corrections.h"

namespace board {
namespace {

// A sheet follows the race at the pace of an eye, not of the keys: one
// refresh (its rows made and painted) for every crossing that comes meanwhile,
// out of the way of the keys and the panels.
constexpr int follow_delay_ms = 200;

}  // namespace

// The board's window is the parent, so the sheet is destroyed with it, while Qt::Window still
// makes it a separate window. Widgets come first, then connections and layout, and the first fill
// is the last step.
LapSheet::LapSheet(board::BoardFace& board, int32_t racer, EntryNames names)
    : QWidget(&board.board_window(), Qt::Window),
      board_(board),
      racer_(racer),
      names_(std::move(names)) {
    setObjectName(QStringLiteral("LapSheet%1").arg(racer));
    // Closing deletes the sheet, so whoever keeps a pointer to it needs one that notices, as the
    // QPointer in LapSheets does.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Круги гонщика %1").arg(racer));

    table = new QTableWidget(0, 4, this);
    table->setHorizontalHeaderLabels({QStringLiteral("Круг"), QStringLiteral("От старта"),
                                      QStringLiteral("Время круга"), QStringLiteral("Отметки")});
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // One row at most, since selected_lap() looks only at the first selected range and a
    // correction names a single crossing.
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells can't be typed over: a crossing changes through a correction, and the table only shows
    // the outcome.
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);

    interruption = new QLabel(this);
    interruption->setObjectName(QStringLiteral("Interruption"));
    interruption->hide();
    entry = new QLabel(this);
    entry->setObjectName(QStringLiteral("Entry"));
    entry->hide();
    status = new QLabel(this);
    status->setObjectName(QStringLiteral("Status"));
    status->setWordWrap(true);
    status->setStyleSheet(QStringLiteral("color: #b00000"));

    remove_button = new QPushButton(QStringLiteral("Удалить круг"), this);
    move_button = new QPushButton(QStringLiteral("Передать гонщику"), this);
    move_menu_ = new QMenu(move_button);
    // One action for each racer number that can exist, stored at its own number, so slot 0 stays
    // null. refresh() hides the ones that don't apply to the current race, and the menu needn't be
    // rebuilt when the racer count changes.
    for (int32_t j = 1; j <= engine::keyed_racers; ++j) {
        move_actions_[j] = move_menu_->addAction(QStringLiteral("Передать гонщику %1").arg(j));
        connect(move_actions_[j], &QAction::triggered, this, [this, j] { move_selected_to(j); });
    }
    move_button->setMenu(move_menu_);
    // Named when the menu opens: the entries may have changed since the sheet was made.
    connect(move_menu_, &QMenu::aboutToShow, this, [this] { name_move_targets(); });
    time_edit = new QLineEdit(this);
    time_edit->setPlaceholderText(QStringLiteral("мм:сс,сс"));
    time_edit->setToolTip(QStringLiteral(
        "Несколько пересечений сразу — через «;»: они добавляются и отменяются вместе."));
    time_edit->setMaxLength(200);
    add_button = new QPushButton(QStringLiteral("Добавить круг"), this);
    undo_button = new QPushButton(QStringLiteral("Отменить исправление"), this);
    redo_button = new QPushButton(QStringLiteral("Повторить исправление"), this);
    connect(remove_button, &QPushButton::clicked, this, [this] { remove_selected(); });
    connect(add_button, &QPushButton::clicked, this, [this] { add_typed(); });
    connect(time_edit, &QLineEdit::returnPressed, this, [this] { add_typed(); });
    connect(undo_button, &QPushButton::clicked, this, [this] { undo(); });
    connect(redo_button, &QPushButton::clicked, this, [this] { redo(); });
    // The keyboard's way: Delete removes the selected crossing, the sheet undoes
    // and redoes as the board does, and Escape closes it.
    auto* delete_key = new QShortcut(QKeySequence::Delete, table);
    // Delete counts as a removal only while the table itself has the focus; in the time field it
    // must go on deleting characters.
    delete_key->setContext(Qt::WidgetShortcut);
    connect(delete_key, &QShortcut::activated, this, [this] { remove_selected(); });
    auto* undo_key = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z), this);
    auto* redo_key = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), this);
    connect(undo_key, &QShortcut::activated, this, [this] { undo(); });
    connect(redo_key, &QShortcut::activated, this, [this] { redo(); });
    auto* close_key = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(close_key, &QShortcut::activated, this, [this] { close(); });
    // Picking a row triggers no refresh, so these two buttons follow the selection from here.
    connect(table, &QTableWidget::itemSelectionChanged, this, [this] {
        const bool any = selected_lap() > 0;
        remove_button->setEnabled(any);
        move_button->setEnabled(any);
    });

    auto* crossing_row = new QHBoxLayout;
    crossing_row->addWidget(remove_button);
    crossing_row->addWidget(move_button);
    auto* add_row = new QHBoxLayout;
    add_row->addWidget(new QLabel(QStringLiteral("Пропущенный круг, время от старта:"), this));
    add_row->addWidget(time_edit);
    add_row->addWidget(add_button);
    spread_row = new QWidget(this);
    spread_row->setObjectName(QStringLiteral("SpreadRow"));
    spread_count = new QSpinBox(spread_row);
    // Starting at 1 means add_spread() never asks for zero crossings and never passes an empty
    // list on.
    spread_count->setRange(1, engine::max_laps);
    spread_button = new QPushButton(QStringLiteral("Распределить по перерыву"), spread_row);
    connect(spread_button, &QPushButton::clicked, this, [this] { add_spread(); });
    auto* spread_layout = new QHBoxLayout(spread_row);
    spread_layout->setContentsMargins(0, 0, 0, 0);
    spread_layout->addWidget(
        new QLabel(QStringLiteral("Кругов, сосчитанных за перерыв:"), spread_row));
    spread_layout->addWidget(spread_count);
    spread_layout->addWidget(spread_button);
    spread_row->hide();
    auto* history_row = new QHBoxLayout;
    history_row->addWidget(undo_button);
    history_row->addWidget(redo_button);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(entry);
    layout->addWidget(interruption);
    stations_note = new QLabel(this);
    stations_note->setObjectName(QStringLiteral("StationsNote"));
    stations_note->setWordWrap(true);
    stations_note->hide();
    layout->addWidget(stations_note);
    layout->addWidget(table);
    layout->addLayout(crossing_row);
    layout->addLayout(add_row);
    layout->addWidget(spread_row);
    layout->addLayout(history_row);
    layout->addWidget(status);
    // Single-shot, so refresh_soon() can read "active" as "a refresh is already on its way".
    refresh_timer_ = new QTimer(this);
    refresh_timer_->setSingleShot(true);
    refresh_timer_->setInterval(follow_delay_ms);
    connect(refresh_timer_, &QTimer::timeout, this, [this] { refresh(); });

    resize(520, 560);
    // With the focus in the table, the arrow keys and Delete work as soon as the sheet opens.
    table->setFocus();
    // This has to stay last: refresh() uses the labels, buttons, spread row and menu actions made
    // above without checking them for null.
    refresh();
}

// Reads the race, builds the rows, updates the table, then the entry, the interruptions and the
// buttons. It is called directly after a correction made here and through the timer for race
// events.
void LapSheet::refresh() {
    engine::TRacer record;
    engine::CorrectionHistory history;
    engine::RaceData& race = board_.race_data();
    {
        // The lock is held only for the two copies, which have to belong together: a mark such as
        // "добавлен" is found by matching the history against the record. The slow work of text
        // and painting is done on the copies, after the lock is released.
        std::lock_guard lock(race.racers_lock);
        record = race.racers[racer_];
        history = race.corrections;
    }
    const engine::RaceState state = race.race_state.load();
    SheetFacts facts;
    facts.racer = racer_;
    facts.race_start_ms = race.race_start_ms.load();
    facts.min_lap_ms = race.min_lap_ms.load();
    // Before the race stops there is no stop moment to compare with, so stop_ms stays empty and no
    // row can get the "финиш" mark.
    if (state == engine::RaceState::race_stopped || state == engine::RaceState::race_finished ||
        state == engine::RaceState::race_finished_confirmed) {
        facts.stop_ms = race.stop_moment_ms.load();
    }
    facts.interruptions = race.interruptions;
    const bool in_race =
        state != engine::RaceState::race_aborted && state != engine::RaceState::preparation_aborted;
    // An aborted race shows a blank record, not the laps left in the racer's slot.
    if (!in_race) record = engine::TRacer{};
    std::vector<SheetRow> rows = sheet_rows(record, history, facts);
    // The station marks have to be in the rows before the comparison with rows_ below, or a change
    // in them alone would not be painted.
    mark_stations(rows, in_race, facts.race_start_ms);
    // Taken from the same copy as the rows, so a correction tells the engine the last crossing the
    // official could see, even if another has been counted since.
    seen_last_pass_ms_ = engine::last_crossing_ms(record, facts.race_start_ms);

    // Read before the table changes, because dropping rows can drop the selection too.
    const int32_t keep = selected_lap();
    // Only the rows that changed: a new lap touches its own row and perhaps the best mark.
    if (rows != rows_) {
        const int count = static_cast<int>(rows.size());
        const int before = static_cast<int>(rows_.size());
        // Shrinking the table also deletes the items of the rows cut off; new rows start without
        // items, which is why a null item is expected below.
        table->setRowCount(count);
        for (int i = 0; i < count; ++i) {
            const SheetRow& row = rows[static_cast<std::size_t>(i)];
            // With 10 rows shown and an 11th lap arriving, rows 1 to 10 are skipped if equal, and
            // i = 10 is written because it is not below before = 10. If the new lap is the best,
            // the row that loses the mark differs and is rewritten as well.
            if (i < before && row == rows_[static_cast<std::size_t>(i)]) continue;
            const QString cells[] = {QString::number(row.lap), row.race_time, row.lap_time,
                                     row.marks};
            for (int c = 0; c < 4; ++c) {
                QTableWidgetItem* item = table->item(i, c);
                if (item == nullptr) {
                    item = new QTableWidgetItem;
                    table->setItem(i, c, item);
                }
                item->setText(cells[c]);
            }
        }
        rows_ = std::move(rows);
        // The selection is kept by lap number, not by crossing: with lap 3 selected and removed,
        // the former lap 4 is now lap 3 and gets selected. If the number no longer exists, nothing
        // is selected anew.
        if (keep > 0 && keep <= count) table->selectRow(keep - 1);
    }
    // Without a boat_entry callback, or in an aborted race, this is an empty entry and the label
    // is hidden. A named boat shows its name; one missing from a race that has entries shows that
    // instead.
    const BoatEntry named = in_race && names_.boat_entry ? names_.boat_entry(racer_) : BoatEntry{};
    if (!named.name.isEmpty()) {
        entry->setText(named.name);
    } else if (named.race_entered) {
        entry->setText(QStringLiteral("нет в списке участников"));
    }
    entry->setVisible(!named.name.isEmpty() || named.race_entered);

    const QString gaps = interruption_text(facts.interruptions);
    interruption->setText(gaps);
    interruption->setVisible(!gaps.isEmpty() && in_race);
    spread_row->setVisible(!gaps.isEmpty() && in_race);

    // The engine decides what is allowed now. Removing and moving also need a selected row, while
    // undo and redo depend on the history alone and not on whether the racer is open to
    // corrections.
    const engine::CorrectionOptions options = engine::correction_options(race, racer_);
    const bool any = selected_lap() > 0;
    remove_button->setEnabled(options.open && any);
    move_button->setEnabled(options.open && any);
    add_button->setEnabled(options.open && options.can_add);
    time_edit->setEnabled(options.open);
    spread_button->setEnabled(options.open && options.can_add);
    undo_button->setEnabled(options.can_undo);
    redo_button->setEnabled(options.can_redo);
    const int32_t racer_count = race.racer_count.load();
    for (int32_t j = 1; j <= engine::keyed_racers; ++j) {
        // With 4 racers, the sheet of racer 2 offers 1, 3 and 4: never the racer itself, nor a
        // number outside the race.
        move_actions_[j]->setVisible(j <= racer_count && j != racer_);
    }
}

// Adds what the stations say to rows already built by sheet_rows(), and fills the note above the
// table. A boat without stations, or an aborted race, leaves the rows alone and hides the note.
void LapSheet::mark_stations(std::vector<SheetRow>& rows, bool in_race, int32_t race_start_ms) {
    Stations& stations = board_.stations();
    const std::vector<int32_t> watching =
        in_race ? stations.boat_stations(racer_) : std::vector<int32_t>{};
    stations_note->setVisible(!watching.empty());
    if (watching.empty()) return;
    const auto name = [&stations](int32_t id) { return stations.station_name(id); };
    const StationMarks marks =
        station_marks(stations.crossings(racer_), name, stations.rule(), race_start_ms);
    for (SheetRow& row : rows) {
        // A row is matched to its mark by the crossing's moment, as lap numbers shift with
        // corrections. The mark is put after those the row already has.
        const QString mark = marks.mark_of(row.pass_ms);
        if (mark.isEmpty()) continue;
        row.marks = row.marks.isEmpty() ? mark : row.marks + QStringLiteral(", ") + mark;
    }
    QStringList names;
    for (const int32_t id : watching) names << name(id);
    QStringList lines;
    lines << QStringLiteral("Считают: %1; правило «%2»")
                 .arg(names.join(QStringLiteral(", ")),
                      stations.rule() == stations::MergeRule::majority
                          ? QStringLiteral("большинство")
                          : QStringLiteral("любой"));
    lines << marks.uncounted;
    lines << station_notes_;
    stations_note->setText(lines.join(QLatin1Char('\n')));
}

// The same text is kept once, however often it arrives. It becomes visible through
// mark_stations(), so only while the boat has stations.
void LapSheet::add_station_note(const QString& text) {
    if (!station_notes_.contains(text)) station_notes_ << text;
    refresh();
}

void LapSheet::name_move_targets() {
    const int32_t racer_count = board_.race_data().racer_count.load();
    for (int32_t j = 1; j <= engine::keyed_racers; ++j) {
        // Each text is built anew from the plain form, so names don't pile up from one opening to
        // the next, and a racer whose entry is gone loses the old name.
        QString text = QStringLiteral("Передать гонщику %1").arg(j);
        if (j <= racer_count && j != racer_) {
            const QString name = names_.entry_name ? names_.entry_name(j) : QString();
            if (!name.isEmpty()) text += QStringLiteral(" — ") + name;
        }
        move_actions_[j]->setText(text);
    }
}

// Events at 0, 50 and 150 ms share the one refresh due at 200 ms; an event at 210 ms starts the
// next wait.
void LapSheet::refresh_soon() {
    // Not restarted by the next event, so a stream of keys still gets its refresh in time.
    if (!refresh_timer_->isActive()) refresh_timer_->start();
}

// Returns the lap number, or 0 when nothing is selected. Rows hold laps 1, 2, 3 and so on without
// gaps, so row 0 is lap 1.
int32_t LapSheet::selected_lap() const {
    const QList<QTableWidgetSelectionRange> ranges = table->selectedRanges();
    if (ranges.isEmpty()) return 0;
    return ranges.first().topRow() + 1;
}

void LapSheet::say(const QString& text) {
    status->setText(text);
}

// Makes a correction of this racer's record. For remove_at and move_at the selected row supplies
// the crossing; to_racer matters to a move and is 0 otherwise.
void LapSheet::correct(engine::CorrectionKind kind, int32_t to_racer) {
    engine::Correction c;
    c.kind = kind;
    c.racer = racer_;
    c.to_racer = to_racer;
    c.seen_last_pass_ms = seen_last_pass_ms_;
    if (kind == engine::CorrectionKind::remove_at || kind == engine::CorrectionKind::move_at) {
        const int32_t n = selected_lap();
        if (n < 1 || n > static_cast<int32_t>(rows_.size())) {
            say(QStringLiteral("Выберите круг гонщика %1 в списке.").arg(racer_));
            return;
        }
        // Both the number and the moment are sent, the moment from the row as shown: lap 3 takes
        // rows_[2].pass_ms. The record itself may have moved on since.
        c.lap = n;
        c.moment_ms = rows_[static_cast<std::size_t>(n - 1)].pass_ms;
    }
    // Clears the previous refusal first, so whatever the status line says afterwards belongs to
    // this attempt.
    say({});
    make_correction(board_, c, [this](const QString& text) { say(text); });
    refresh();
}

void LapSheet::remove_selected() {
    correct(engine::CorrectionKind::remove_at);
}

void LapSheet::move_selected_to(int32_t to_racer) {
    correct(engine::CorrectionKind::move_at, to_racer);
}

void LapSheet::add_typed() {
    const TypedTimes typed = parse_race_times(time_edit->text());
    if (typed.after_start_ms.empty()) {
        say(typed.error);
        return;
    }
    // The field is emptied only after success; a refused or unreadable entry stays there to be
    // mended.
    if (add_moments(typed.after_start_ms)) time_edit->clear();
}

void LapSheet::add_spread() {
    const std::vector<Interruption>& gaps = board_.race_data().interruptions;
    if (gaps.empty()) return;
    // Only the latest interruption is filled, even if the race has had several.
    const Interruption& gap = gaps.back();
    const int32_t start = board_.race_data().race_start_ms.load();
    std::vector<int32_t> after_start;
    for (const int32_t moment :
         engine::spread_over(gap.from_ms, gap.to_ms, spread_count->value(), start)) {
        // spread_over() is given the start and its moments are turned back into times after it, so
        // that typed and spread crossings go through the same add_moments().
        after_start.push_back(platform::ms_since(start, moment));
    }
    // All or nothing: if 5 crossings are asked for and only 3 fit, none is added and the official
    // is told so.
    if (static_cast<int32_t>(after_start.size()) < spread_count->value()) {
        say(QStringLiteral("В перерыв %1 – %2 не уместить %3 пересечений.")
                .arg(race_time_text(gap.from_ms), race_time_text(gap.to_ms))
                .arg(spread_count->value()));
        return;
    }
    add_moments(after_start);
}

// Takes times after the start, in a list that both callers make sure is not empty, and returns
// whether the correction was made.
bool LapSheet::add_moments(const std::vector<int32_t>& after_start_ms) {
    const int64_t start = board_.race_data().race_start_ms.load();
    std::vector<int32_t> moments;
    for (const int32_t at : after_start_ms) {
        // Moments are times of day, so a race over midnight wraps: a start at 86,390,000 ms plus
        // 20,000 ms gives 86,410,000, which becomes 10,000, ten seconds past midnight. The 64-bit
        // start keeps the sum from overflowing before the remainder is taken.
        moments.push_back(static_cast<int32_t>((start + at) % platform::ms_per_day));
    }
    say({});
    bool made = false;
    if (moments.size() == 1) {
        engine::Correction c;
        c.kind = engine::CorrectionKind::add_at;
        c.racer = racer_;
        c.seen_last_pass_ms = seen_last_pass_ms_;
        c.moment_ms = moments.front();
        made = make_correction(board_, c, [this](const QString& text) { say(text); });
    } else {
        // Counted before the vector is moved away below, because the refusal text needs the number
        // later.
        const std::size_t count = moments.size();
        made = make_corrections(
            board_,
            engine::added_crossings(racer_, std::move(moments), static_cast<int32_t>(start),
                                    seen_last_pass_ms_),
            [this, count](const QString& text) {
                say(text + QStringLiteral(" Не добавлен ни один из %1 кругов.").arg(count));
            });
    }
    refresh();
    return made;
}

// No racer is named, since the history belongs to the whole race and not to this sheet.
void LapSheet::undo() {
    engine::Correction c;
    c.kind = engine::CorrectionKind::undo;
    say({});
    make_correction(board_, c, [this](const QString& text) { say(text); });
    refresh();
}

void LapSheet::redo() {
    engine::Correction c;
    c.kind = engine::CorrectionKind::redo;
    say({});
    make_correction(board_, c, [this](const QString& text) { say(text); });
    refresh();
}

void LapSheet::focus_time() {
    // The window has to be active before the field's focus is of use to the keyboard. Selecting
    // the old text lets the next typing replace it.
    activateWindow();
    time_edit->setFocus();
    time_edit->selectAll();
}

}  // namespace board
