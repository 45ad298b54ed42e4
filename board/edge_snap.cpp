#include "board/edge_snap.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <cstdlib>

namespace edge_snap {

namespace {

// One direction: the frame's start and length against the area's.
int snapped_start(int start, int length, int area_start, int area_length, int distance) {
    const int to_start = std::abs(start - area_start);
    const int to_end = std::abs((start + length) - (area_start + area_length));
    const bool near_start = to_start <= distance;
    const bool near_end = to_end <= distance;
    if (near_start && (!near_end || to_start <= to_end)) return area_start;
    if (near_end) return area_start + area_length - length;
    return start;
}

}  // namespace

QPoint snapped_position(const QRect& frame, const QRect& available, int distance) {
    if (!available.isValid()) return frame.topLeft();
    return QPoint(
        snapped_start(frame.x(), frame.width(), available.x(), available.width(), distance),
        snapped_start(frame.y(), frame.height(), available.y(), available.height(), distance));
}

}  // namespace edge_snap

EdgeSnapping::EdgeSnapping(QWidget* window) : window_(window) {
    settle_.setSingleShot(true);
    settle_.setInterval(settle_ms);
    connect(&settle_, &QTimer::timeout, this, &EdgeSnapping::snap);
    window->installEventFilter(this);
}

bool EdgeSnapping::eventFilter(QObject* watched, QEvent* event) {
    // Every move, the snap's own included, restarts the wait; a snapped
    // window is already where it belongs, so the wait ends in nothing.
    if (watched == window_ && event->type() == QEvent::Move) settle_.start();
    return false;
}

void EdgeSnapping::snap() {
    if (window_ == nullptr || !window_->isVisible()) return;
    // A maximised or full-screen window stands where the window manager put it.
    if (window_->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) return;
    const QScreen* screen = window_->screen();
    if (screen == nullptr) return;
    const QRect frame = window_->frameGeometry();
    const QPoint target = edge_snap::snapped_position(frame, screen->availableGeometry());
    // A top-level window's position is that of its frame.
    if (target != frame.topLeft()) window_->move(target);
}
