#pragma once

#include <QString>

class QWidget;

namespace board {

// A window of the board's own that comes back at the size and maximised state it was left in
// (remembered under `group` in the board's settings) and closes on Escape.
void remember_window(QWidget* window, const QString& group);

}  // namespace board
