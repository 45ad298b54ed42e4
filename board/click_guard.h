#pragma once

#include <QString>
#include <initializer_list>
#include <utility>
#include <vector>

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

// Held while a press on a command button is handled: a command that changes meanwhile also drops
// the presses that follow that press within the interval by the input's own clock, so the second
// press of a double click that waited behind a long command (the files of a confirmed race
// written on a busy machine) is dropped however late it is handled.
class CommandHandling {
  public:
    explicit CommandHandling(std::initializer_list<QAbstractButton*> buttons);
    ~CommandHandling();
    CommandHandling(const CommandHandling&) = delete;
    CommandHandling& operator=(const CommandHandling&) = delete;

  private:
    unsigned long press_stamp_;
    std::vector<std::pair<QAbstractButton*, int>> changes_at_start_;
};

}  // namespace board
