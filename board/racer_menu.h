#pragma once

#include <QMenu>
#include <QObject>
#include <QPoint>
#include <array>
#include <cstdint>
#include <memory>

#include "engine/corrections.h"
#include "engine/race_data.h"

class QAction;
class TForm1;

// The racer menu of the scoreboard: a right-click on any of the five labels
// of a visible panel opens it for that racer while a race runs, is stopped
// or is finished. Its items correct the racer's crossings; the F-keys go on
// counting while it is open, since the keyboard hook sees the menu's keys
// before the menu does.
class RacerMenu : public QObject {
    Q_OBJECT
  public:
    explicit RacerMenu(TForm1* board);
    ~RacerMenu() override;

    // Opens the menu of racer k at a screen position, with its items enabled
    // as the records stand now; false, and nothing shown, where none opens.
    bool open_for(int32_t k, const QPoint& global_pos);
    // The racer the menu was last opened for.
    int32_t racer() const { return racer_; }

    QMenu* menu() const { return menu_.get(); }
    QAction* remove_action = nullptr;   // "Удалить последний круг"
    QAction* restore_action = nullptr;  // "Вернуть удалённый круг"
    QMenu* move_menu = nullptr;  // "Передать последний круг гонщику"
    std::array<QAction*, engine::keyed_racers + 1> move_actions{};  // [1..12]: "Гонщик N"

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void correct(engine::CorrectionKind kind, int32_t to_racer = 0);

    TForm1* board_;
    // Without a parent, so it keeps the desktop's look rather than the board's.
    std::unique_ptr<QMenu> menu_;
    int32_t racer_ = 0;
    int32_t seen_last_pass_ms_ = 0;
};
