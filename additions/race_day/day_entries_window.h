#pragma once

#include <QWidget>
#include <optional>
#include <vector>

#include "additions/race_day/previous_entries.h"
#include "event/entries.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace board {

class RaceDay;

// "Участники": the day's competitors as a table to add to, change and remove from, their import
// from and export to a spreadsheet's table, and the heats in which a boat carried another
// competitor of its group. "Сохранить" keeps both lists at once, or neither with the reason.
class DayEntriesWindow : public QWidget {
    Q_OBJECT
  public:
    DayEntriesWindow(RaceDay& day, QWidget* parent);

    // Fills the tables with the day's lists.
    void load();
    // Keeps what the tables hold; the reason it was refused, or empty.
    QString save();

    // The tables' rows read as lists, with the first row that cannot stand.
    struct Read {
        std::vector<event::Entry> entries;
        std::vector<event::HeatOverride> overrides;
        QString fault;
    };
    Read read_tables() const;

    QTableWidget* entries_table() const { return entries_; }
    QTableWidget* overrides_table() const { return overrides_; }
    // "Взять участников с <дата>": shown on a day without entries after one that had them.
    QPushButton* take_previous_button() const { return take_previous_; }
    // Copies the earlier day's entries into the day shown; the reason it was refused, or empty.
    QString take_previous();

  private:
    void add_entry_row(const event::Entry& entry);
    void add_override_row(const event::HeatOverride& o);

    RaceDay& day_;
    QTableWidget* entries_ = nullptr;
    QTableWidget* overrides_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* take_previous_ = nullptr;
    std::optional<PreviousEntries> previous_;
};

}  // namespace board
