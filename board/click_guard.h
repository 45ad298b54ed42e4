#pragma once

#include <QString>

class QAbstractButton;

namespace board {

// Gives a command button the caption of its new command. When the caption
// changes, so has the command: a press on the button within the platform's
// double-click interval from then is dropped, so that the second click of a
// double click does not run the command the first one put there ("СТОП" then
// "Рестарт" would wipe the race). Later clicks work as usual.
void set_command_caption(QAbstractButton* button, const QString& caption);

// Whether a press that many milliseconds after a command change is dropped.
bool drops_press(qint64 ms_since_change, int double_click_interval_ms);

}  // namespace board
