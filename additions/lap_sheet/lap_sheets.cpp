/*
 * Ties the lap sheets to the board: the corrections menu and the shortcuts open sheets or undo and
 * redo, while race events and station merges make open sheets refresh. sheets_ holds at most one
 * sheet for each racer, and its pointers clear themselves when a closed sheet is deleted. notes_
 * keeps the station notes apart from the sheets, so that a sheet opened later still gets them.
 */
#include "additions/lap_sheet/lap_sheets.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QShortcut>
#include <utility>

#include "additions/lap_sheet/lap_sheet.h"
#include "board/board_face.h"
#include "board/board_menu.h"
#include "board/correction_flow.h"
#include "board/race_events.h"
#include "board/racer_menu.h"
#include "board/stations_face.h"
#include "engine/corrections.h"
#include "platform/qt/shell.h"

namespace board {

// Parented to the board's window and so deleted with it. The actions are added to the menu the
// board already has, below a separator.
LapSheets::LapSheets(board::BoardFace& board, EntryNames names)
    : QObject(&board.board_window()), board_(board), names_(std::move(names)) {
    QMenu* menu = board.corrections_menu().menu();
    menu->addSeparator();
    sheet_action = menu->addAction(QStringLiteral("Круги гонщика…"));
    add_action = menu->addAction(QStringLiteral("Добавить пропущенный круг…"));
    undo_action = menu->addAction(QStringLiteral("Отменить исправление"));
    redo_action = menu->addAction(QStringLiteral("Повторить исправление"));
    connect(menu, &QMenu::aboutToShow, this, [this] { on_menu_shown(); });
    connect(sheet_action, &QAction::triggered, this,
            [this] { open(board_.corrections_menu().racer()); });
    connect(add_action, &QAction::triggered, this, [this] {
        // open() returns null when the racer can't be corrected now, and then there is no field to
        // focus.
        if (LapSheet* sheet = open(board_.corrections_menu().racer())) sheet->focus_time();
    });
    connect(undo_action, &QAction::triggered, this, [this] { undo(); });
    connect(redo_action, &QAction::triggered, this, [this] { redo(); });

    // On the board itself; a sheet's own buttons do the same there.
    auto* undo_key = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z), &board.board_window());
    auto* redo_key =
        new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), &board.board_window());
    // These keys work while the board's window is the active one; each sheet has a pair of its
    // own, which puts refusals in its status line.
    undo_key->setContext(Qt::WindowShortcut);
    redo_key->setContext(Qt::WindowShortcut);
    connect(undo_key, &QShortcut::activated, this, [this] { undo(); });
    connect(redo_key, &QShortcut::activated, this, [this] { redo(); });

    board.stations().on_merged([this](int32_t boat) { follow(boat); });
    board.stations().on_station_note(
        [this](const std::vector<int32_t>& boats, const QString& text) {
            for (const int32_t k : boats) {
                // The number is used as an index into notes_, so one outside the keyed racers is
                // skipped before it gets there.
                if (k < 1 || k > engine::keyed_racers) continue;
                // Stored whether or not a sheet is open, and once for the same text.
                QStringList& notes = notes_[static_cast<std::size_t>(k)];
                if (!notes.contains(text)) notes << text;
                if (LapSheet* sheet = sheet_of(k)) sheet->add_station_note(text);
            }
        });
    board.events().subscribe([this](const RaceEvent& event) {
        switch (event.kind) {
            case RaceEventKind::racer_shown:
            case RaceEventKind::corrected:
                follow(event.racer);
                break;
            // A sheet shows neither places nor the running clock, so these events would only cause
            // idle refreshes.
            case RaceEventKind::places_shown:
            case RaceEventKind::clock_shown:
                break;
            case RaceEventKind::armed:
            case RaceEventKind::started:
            case RaceEventKind::restarted:
                // A new race: what befell the stations of the last one is no news of this one.
                for (QStringList& notes : notes_) notes.clear();
                follow(0);
                break;
            // These concern the whole race: they can bring finish marks, blank the rows of a
            // cancelled race or change which corrections are open. So every open sheet follows,
            // not one racer's.
            case RaceEventKind::stopped:
            case RaceEventKind::cancelled:
            case RaceEventKind::finished:
            case RaceEventKind::confirmed:
            case RaceEventKind::restored:
                follow(0);
                break;
        }
    });
}

LapSheets::~LapSheets() = default;

// The menu serves whichever racer it was opened for, so the text and the enabled state are worked
// out at each opening.
void LapSheets::on_menu_shown() {
    const int32_t k = board_.corrections_menu().racer();
    const engine::CorrectionOptions options = engine::correction_options(board_.race_data(), k);
    sheet_action->setText(QStringLiteral("Круги гонщика %1…").arg(k));
    sheet_action->setEnabled(options.open);
    add_action->setEnabled(options.open && options.can_add);
    undo_action->setEnabled(options.can_undo);
    redo_action->setEnabled(options.can_redo);
}

// Returns the racer's sheet, made or brought to the front, or null for a number out of range or a
// racer not open to corrections.
LapSheet* LapSheets::open(int32_t k) {
    if (k < 1 || k > engine::keyed_racers) return nullptr;
    if (!engine::correction_options(board_.race_data(), k).open) return nullptr;
    // Null if the racer never had a sheet or the last one was closed and deleted; either way a new
    // one is made.
    LapSheet* sheet = sheets_[k];
    if (sheet == nullptr) {
        sheet = new LapSheet(board_, k, names_);
        sheets_[k] = sheet;
        for (const QString& note : notes_[static_cast<std::size_t>(k)])
            sheet->add_station_note(note);
        sheet->show();
    } else {
        // Refreshed at once and not through the timer, so the sheet is up to date when it comes to
        // the front.
        sheet->refresh();
        sheet->show();
        sheet->raise();
    }
    sheet->activateWindow();
    return sheet;
}

std::vector<LapSheet*> LapSheets::open_sheets() const {
    std::vector<LapSheet*> out;
    for (const QPointer<LapSheet>& sheet : sheets_) {
        if (sheet != nullptr) out.push_back(sheet);
    }
    return out;
}

// Gives null both for a number out of range and for a racer without a sheet, so callers need one
// check.
LapSheet* LapSheets::sheet_of(int32_t k) const {
    return k >= 1 && k <= engine::keyed_racers ? sheets_[k].data() : nullptr;
}

bool LapSheets::undo() {
    engine::Correction c;
    c.kind = engine::CorrectionKind::undo;
    // The board has no status line for this, so a refusal is shown as a message.
    return make_correction(board_, c, [](const QString& text) { platform::show_message(text); });
}

bool LapSheets::redo() {
    engine::Correction c;
    c.kind = engine::CorrectionKind::redo;
    return make_correction(board_, c, [](const QString& text) { platform::show_message(text); });
}

// Racer 0 means all open sheets. The refresh is only scheduled, because this can run while the lap
// worker is handing a crossing to the board.
void LapSheets::follow(int32_t racer) {
    for (LapSheet* sheet : open_sheets()) {
        if (racer == 0 || sheet->racer() == racer) sheet->refresh_soon();
    }
}

LapSheets* install_lap_sheets(board::BoardFace& board, EntryNames names) {
    // The board's window owns the object, so the caller must not delete it or keep it longer than
    // the window.
    return new LapSheets(board, std::move(names));
}

}  // namespace board
