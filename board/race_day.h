#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "event/day_sheet.h"
#include "event/day_store.h"

class TForm1;

namespace board {

class DayEntriesWindow;
class DayStandingsWindow;

// The race day on the board: the folder's store of entries, penalties and settings, the day's
// standings computed from the confirmed races' journals, and the sheet written after each
// confirmation. Everything here runs on the UI thread and off the key path: only a confirmation,
// a correction and an operator's edit make it read the journals again.
class RaceDay : public QObject {
    Q_OBJECT
  public:
    explicit RaceDay(TForm1& board);
    ~RaceDay() override;

    // The protocols' folder, where the journals, the store and the sheet are.
    QString folder() const;
    const event::Day& day() const { return day_; }
    void set_day(const event::Day& day);
    const event::DayBook& book() const { return book_; }
    const event::DaySheet& sheet() const { return sheet_; }
    // The days the folder's confirmed races were armed on, and today, the latest first.
    std::vector<event::Day> days() const;

    // Reads the journals again and tells the windows.
    void recompute();
    // Writes the sheet of the day shown; the files that could not be written are named.
    QStringList write_sheet();

    // The operator's edits of the day shown. Each returns why it was refused, or empty; a
    // refused edit leaves everything as it was.
    // A list shorter than the day's entries file is refused, *fewer_refused set, unless `fewer`
    // says the official agreed.
    QString set_entries(const std::vector<event::Entry>& entries,
                        event::FewerEntries fewer = event::FewerEntries::refuse,
                        bool* fewer_refused = nullptr);
    QString set_overrides(const std::vector<event::HeatOverride>& overrides);
    QString set_best_of(int32_t best_of);
    QString add_penalty(const std::string& journal_name, int32_t boat, const QString& reason);
    QString remove_penalty(int64_t id);
    QString set_left_out(const std::string& journal_name, bool left_out);
    // Import replaces the day's entries with the file's, all or nothing.
    QString import_entries(const QString& path,
                           event::FewerEntries fewer = event::FewerEntries::refuse,
                           bool* fewer_refused = nullptr);
    QString export_entries(const QString& path);

    // The entry name of a racer of the race now armed, empty when no entry matches: for the
    // live view, the sound's calls and the race's results.
    QString entry_name(int32_t racer);

    // What the store said when it opened (a rebuild, a failure), empty when nothing.
    QString store_note() const { return store_note_; }

    void open_standings();
    void open_entries();

  signals:
    void changed();

  private:
    void follow(int kind);
    void after_confirmation();
    event::DayStore* store(bool create);
    void reload_book();
    QString edit(const std::function<bool(event::DayStore&)>& change);

    TForm1& board_;
    std::unique_ptr<event::DayStore> store_;
    QString store_folder_;
    QString store_note_;
    event::Day day_;
    event::DayBook book_;
    event::DaySheet sheet_;
    event::FolderRaces races_;
    // After "Подтвердить": waits until the journal holds the confirmation before reading it.
    QTimer confirm_wait_;
    uint32_t confirm_seq_ = 0;
    int confirm_polls_ = 0;
    DayStandingsWindow* standings_ = nullptr;
    DayEntriesWindow* entries_ = nullptr;
};

// The board's race day, once installed; null before.
RaceDay* race_day_of(TForm1& board);
// The entry name of a racer of the armed race, empty without entries or race day.
QString race_day_entry_name(TForm1& board, int32_t racer);

// Installs the race day on the board: its items in the board's menu with their shortcuts, its
// following of the race, and the import of --entries FILE (a refusal goes to standard error).
RaceDay* install_race_day(TForm1& board, const QString& entries_file);

}  // namespace board
