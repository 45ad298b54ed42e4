#pragma once

#include <QStringList>
#include <QWidget>
#include <array>
#include <cstdint>
#include <vector>

#include "additions/lap_sheet/lap_sheet_rows.h"
#include "board/entry_names.h"
#include "engine/race_data.h"

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTimer;
namespace board {

class BoardFace;

// One racer's lap sheet: every counted crossing in order, with what the
// official can do to any of them. Modeless, so the F-keys and the board go
// on; it follows the race as the board shows it.
class LapSheet : public QWidget {
    Q_OBJECT
  public:
    LapSheet(board::BoardFace& board, int32_t racer, EntryNames names = {});

    int32_t racer() const { return racer_; }
    // Reads the records again and shows them.
    void refresh();
    // The same a moment later: many events, one refresh, and none inside the
    // lap worker's hand-off to the board.
    void refresh_soon();

    // What the buttons do, for the buttons and the tests: the selected
    // crossing, or the time typed.
    void remove_selected();
    void move_selected_to(int32_t to_racer);
    // One time or several ("03:20,00; 03:55,10"): several are added as one correction.
    void add_typed();
    // The crossings counted by hand during the restored race's last interruption, spread
    // evenly inside it, as one correction.
    void add_spread();
    void undo();
    void redo();
    // Puts the cursor in the time field, for "Добавить пропущенный круг…".
    void focus_time();

    QTableWidget* table = nullptr;
    QLineEdit* time_edit = nullptr;
    QPushButton* remove_button = nullptr;
    QPushButton* move_button = nullptr;  // "Передать гонщику" with a menu of racers
    QPushButton* add_button = nullptr;
    QWidget* spread_row = nullptr;  // shown while the race has an interruption
    QSpinBox* spread_count = nullptr;
    QPushButton* spread_button = nullptr;
    QPushButton* undo_button = nullptr;
    QPushButton* redo_button = nullptr;
    QLabel* status = nullptr;        // the last refusal or bad time, or nothing
    QLabel* interruption = nullptr;  // a restored race's interruptions
    // The competitor the race day's entries give the boat, or "нет в списке участников" where
    // the race has entries but none for it; hidden on a race without entries.
    QLabel* entry = nullptr;
    // On a boat the stations merge: who counts it and by which rule, the crossings the rule
    // left uncounted, and what befell its stations (a page taken over).
    QLabel* stations_note = nullptr;
    const std::vector<SheetRow>& rows() const { return rows_; }
    // A line about the boat's stations kept under the sheet's table for the race.
    void add_station_note(const QString& text);

  private:
    void say(const QString& text);
    void correct(engine::CorrectionKind kind, int32_t to_racer = 0);
    int32_t selected_lap() const;
    void name_move_targets();
    bool add_moments(const std::vector<int32_t>& after_start_ms);
    void mark_stations(std::vector<SheetRow>& rows, bool in_race, int32_t race_start_ms);

    board::BoardFace& board_;
    int32_t racer_;
    EntryNames names_;
    QStringList station_notes_;
    QMenu* move_menu_ = nullptr;
    std::array<QAction*, engine::keyed_racers + 1> move_actions_{};
    std::vector<SheetRow> rows_;
    int32_t seen_last_pass_ms_ = 0;  // the racer's last crossing as shown
    QTimer* refresh_timer_ = nullptr;
};

}  // namespace board
