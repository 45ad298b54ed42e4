/*
 * Restores a window's remembered size and state and binds Escape to closing it; both helpers
 * belong to the window, so the caller has nothing to free.
 */
#include "board/remembered_window.h"

#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

#include "board/window_memory.h"

namespace board {

void remember_window(QWidget* window, const QString& group) {
    auto* memory = new WindowMemory(window, board_settings(), group);  // a child of the window
    memory->restore();
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    escape->setContext(Qt::WindowShortcut);
    QObject::connect(escape, &QShortcut::activated, window, &QWidget::close);
}

}  // namespace board
