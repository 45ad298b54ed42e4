#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QTimer>

class QWidget;

namespace edge_snap {

// How close to an edge of the screen's available area a moved window must
// end for it to stand at that edge.
constexpr int snap_distance = 10;

// The top-left corner for a window's frame: each edge of the frame that ends
// within `distance` pixels of the same edge of the available area, inside or
// outside it, moves onto it. Where both edges of one direction are that close
// (a frame about as large as the area), the nearer wins, the left or top on
// a tie. Edges farther away leave the frame where it is.
QPoint snapped_position(const QRect& frame, const QRect& available, int distance = snap_distance);

}  // namespace edge_snap

// Snaps a window to the screen edges once it has come to rest: a window
// manager moves the window step by step while the operator drags it, so the
// window is set only after a pause in its moves, never against a drag.
class EdgeSnapping : public QObject {
    Q_OBJECT
  public:
    // Not a child of the window: the window may hold it as a member.
    explicit EdgeSnapping(QWidget* window);

    // Without a move for this long, the window is taken to be at rest.
    static constexpr int settle_ms = 250;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void snap();

    QPointer<QWidget> window_;
    QTimer settle_;
};
