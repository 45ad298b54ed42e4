#pragma once

#include <QMenu>
#include <QObject>
#include <QPoint>
#include <QString>
#include <memory>

class TForm1;

namespace board {

// The board's own right-click menu: a right-click on the board outside the racer panels (and
// on "Старт") opens it. The race day, the live view and the sound each add their section of
// items; with none added nothing opens, so a board without them behaves as it always has.
class BoardMenu : public QObject {
    Q_OBJECT
  public:
    explicit BoardMenu(TForm1* board);
    ~BoardMenu() override;

    // A titled group of items, kept apart from the others by a separator.
    QMenu* menu() const { return menu_.get(); }
    void begin_section(const QString& title);

    // Opens the menu at a screen position; false where it has no items.
    bool open_at(const QPoint& global_pos);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    TForm1* board_;
    // Without a parent, so it keeps the desktop's look rather than the board's.
    std::unique_ptr<QMenu> menu_;
};

}  // namespace board
