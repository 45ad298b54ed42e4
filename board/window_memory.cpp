/*
 * Keeps a window's place, size and maximised state in the settings and brings them back onto the
 * screens present at the next start. Moves, resizes and state changes start a short timer, and the
 * save runs once they settle. The outer frame is stored together with its margins, so restoring
 * can fit the whole frame to a screen and then set the client area inside it.
 */
#include "board/window_memory.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWidget>
#include <algorithm>

namespace window_memory {

// With the saved screen gone, the frame is centred on the first one in the list, which restore
// makes the primary.
QRect placed_frame(const QRect& frame, const QString& screen_name,
                   const std::vector<ScreenArea>& screens, const QSize& minimum) {
    if (screens.empty()) return frame;
    const auto same_name = [&](const ScreenArea& s) { return s.name == screen_name; };
    const auto found = std::find_if(screens.begin(), screens.end(), same_name);
    const QRect area = (found != screens.end() ? *found : screens.front()).available;

    // The minimum wins over the screen: a frame 900 wide on an area of 800 becomes 800, but with a
    // minimum of 850 it stays at 850 and sticks out.
    const QSize size(std::max(std::min(frame.width(), area.width()), minimum.width()),
                     std::max(std::min(frame.height(), area.height()), minimum.height()));
    QRect placed(frame.topLeft(), size);
    if (found == screens.end()) placed.moveCenter(area.center());
    // Right and bottom first, so a frame larger than the area keeps its top-left corner on it.
    if (placed.right() > area.right()) placed.moveRight(area.right());
    if (placed.bottom() > area.bottom()) placed.moveBottom(area.bottom());
    if (placed.left() < area.left()) placed.moveLeft(area.left());
    if (placed.top() < area.top()) placed.moveTop(area.top());
    return placed;
}

}  // namespace window_memory

// The window is the parent and so deletes this object. The single-shot timer turns a run of
// changes into one save.
WindowMemory::WindowMemory(QWidget* window, std::unique_ptr<QSettings> settings,
                           const QString& group)
    : QObject(window),
      window_(window),
      settings_(std::move(settings)),
      frame_key_(group + QStringLiteral("/frame")),
      margins_key_(group + QStringLiteral("/frame_margins")),  // left, top, right, bottom
      maximised_key_(group + QStringLiteral("/maximised")),
      screen_key_(group + QStringLiteral("/screen")) {
    settle_.setSingleShot(true);
    settle_.setInterval(settle_ms);
    connect(&settle_, &QTimer::timeout, this, &WindowMemory::save);
    window_->installEventFilter(this);
}

// Returns false and leaves the window alone when no valid frame is stored. Margins that are not a
// list of four count as zero.
bool WindowMemory::restore() {
    const QRect frame = settings_->value(frame_key_).toRect();
    if (!frame.isValid()) return false;
    const QList<QVariant> m = settings_->value(margins_key_).toList();
    const QMargins margins = m.size() == 4
                                 ? QMargins(m[0].toInt(), m[1].toInt(), m[2].toInt(), m[3].toInt())
                                 : QMargins();
    std::vector<window_memory::ScreenArea> screens;
    if (QScreen* primary = QGuiApplication::primaryScreen()) {
        screens.push_back({primary->name(), primary->availableGeometry()});
    }
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen != QGuiApplication::primaryScreen()) {
            screens.push_back({screen->name(), screen->availableGeometry()});
        }
    }
    // The minimum size is that of the client area, so the margins are added before it is compared
    // with outer frames.
    const QSize minimum = window_->minimumSize().grownBy(margins);
    const QRect placed = window_memory::placed_frame(
        frame, settings_->value(screen_key_).toString(), screens, minimum);
    window_->setGeometry(placed.marginsRemoved(margins));
    if (settings_->value(maximised_key_).toBool()) {
        // Set after the geometry, so that leaving the maximised state has the fitted place to come
        // back to.
        window_->setWindowState(window_->windowState() | Qt::WindowMaximized);
    }
    return true;
}

// Also drops a pending delayed save, since this one covers it.
void WindowMemory::save() {
    settle_.stop();
    const bool maximised = window_->isMaximized();
    // While maximised, the size to come back to is the one from before.
    const QRect client = maximised ? window_->normalGeometry() : window_->geometry();
    // Margins are the gaps between frame and client area as they are now: a client left edge of
    // 108 in a frame starting at 100 gives 8.
    const QRect frame_now = window_->frameGeometry();
    const QRect client_now = window_->geometry();
    const QMargins margins(client_now.left() - frame_now.left(), client_now.top() - frame_now.top(),
                           frame_now.right() - client_now.right(),
                           frame_now.bottom() - client_now.bottom());
    // An invalid rectangle is not stored, so the earlier values stay.
    if (!client.isValid()) return;
    settings_->setValue(frame_key_, client.marginsAdded(margins));
    settings_->setValue(margins_key_, QList<QVariant>{margins.left(), margins.top(),
                                                      margins.right(), margins.bottom()});
    settings_->setValue(maximised_key_, maximised);
    if (const QScreen* screen = window_->screen()) settings_->setValue(screen_key_, screen->name());
    settings_->sync();
}

// Each change restarts the timer, so a drag is saved after its last move. Changes to a hidden
// window, as when restore runs before it is shown, start no save. Returning false lets the window
// handle the event itself.
bool WindowMemory::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && window_->isVisible()) {
        switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::WindowStateChange:
                settle_.start();
                break;
            default:
                break;
        }
    }
    return false;
}

// These two names decide where QSettings keeps the values; changing either would lose sight of the
// places saved so far.
std::unique_ptr<QSettings> board_settings() {
    return std::make_unique<QSettings>(QStringLiteral("ecoboard"), QStringLiteral("board"));
}
