#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <array>
#include <cstdint>
#include <vector>

#include "additions/lap_sheet/lap_sheet_rows.h"
#include "board/entry_names.h"
#include "engine/race_data.h"

class QAction;
namespace board {

class BoardFace;

class LapSheet;

// The lap sheets of the board: the racer menu's items that open them, add a
// missed crossing and undo or redo the race's corrections, Ctrl+Z and
// Ctrl+Shift+Z on the board, and the sheets that are open, one a racer,
// following the race's events.
class LapSheets : public QObject {
    Q_OBJECT
  public:
    explicit LapSheets(board::BoardFace& board, EntryNames names = {});
    ~LapSheets() override;

    // Opens racer k's sheet, or raises it when it is open; null where the
    // race takes no corrections or has no such racer.
    LapSheet* open(int32_t k);
    std::vector<LapSheet*> open_sheets() const;
    LapSheet* sheet_of(int32_t k) const;

    // The race's newest correction undone, or the last undone made again,
    // with a box for a refusal; true when made.
    bool undo();
    bool redo();

    QAction* sheet_action = nullptr;  // "Круги гонщика N…"
    QAction* add_action = nullptr;    // "Добавить пропущенный круг…"
    QAction* undo_action = nullptr;   // "Отменить исправление"
    QAction* redo_action = nullptr;   // "Повторить исправление"

  private:
    void on_menu_shown();
    void follow(int32_t racer);

    board::BoardFace& board_;
    EntryNames names_;
    std::array<QPointer<LapSheet>, engine::keyed_racers + 1> sheets_{};
    std::array<QStringList, engine::keyed_racers + 1> notes_{};
};

// Puts the lap sheets on the board (once, from install_additions), naming the racers by `names`.
LapSheets* install_lap_sheets(board::BoardFace& board, EntryNames names = {});

}  // namespace board
