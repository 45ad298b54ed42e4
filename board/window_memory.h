#pragma once

#include <QMargins>
#include <QObject>
#include <QRect>
#include <QSettings>
#include <QSize>
#include <QString>
#include <QTimer>
#include <memory>
#include <vector>

class QWidget;

namespace window_memory {

struct ScreenArea {
    QString name;
    QRect available;
};

// Where a window's frame last left at `frame` on the screen named `screen_name` comes back: on
// that screen while it is there, otherwise centred on the main screen (screens[0]); always
// inside the screen's available area, made smaller where it no longer fits, never below
// `minimum`.
QRect placed_frame(const QRect& frame, const QString& screen_name,
                   const std::vector<ScreenArea>& screens, const QSize& minimum);

}  // namespace window_memory

// Remembers a window's size, position and maximised state between runs: saved each time the
// window comes to rest after a move, a resize or a change of state (so a run that is killed
// keeps it too), and put back by restore().
class WindowMemory : public QObject {
    Q_OBJECT
  public:
    // Takes the settings it reads and writes, under `group` ("board" for the board itself);
    // a child of the window.
    WindowMemory(QWidget* window, std::unique_ptr<QSettings> settings,
                 const QString& group = QStringLiteral("board"));

    // Places the window as it was last left, before it is shown; false when nothing is
    // remembered, and the window stays where it was made.
    bool restore();
    void save();

    // Without a move or resize for this long, the window is taken to be at rest.
    static constexpr int settle_ms = 400;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* window_;
    std::unique_ptr<QSettings> settings_;
    QString frame_key_, margins_key_, maximised_key_, screen_key_;
    QTimer settle_;
};

// The board's memory, in the user's own settings of the program.
std::unique_ptr<QSettings> board_settings();
