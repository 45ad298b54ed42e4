#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "event/day_sheet.h"
#include "event/day_store.h"

namespace board {

class BoardFace;

class DayEntriesWindow;
class DayStandingsWindow;
class DayWorker;
struct DayJob;
struct DayResult;

// The race day on the board: the folder's store of entries, penalties and settings, the day's
// standings computed from the confirmed races' journals, and the sheet written after each
// confirmation. The store, the journals and the sheet's files are the race day's thread's
// (additions/race_day/day_worker); here, on the UI thread, the jobs are posted and their results
// shown, and nothing waits for them. Only a confirmation, a correction and an operator's edit make
// it read the journals again.
class RaceDay : public QObject {
    Q_OBJECT
  public:
    explicit RaceDay(board::BoardFace& board);
    ~RaceDay() override;

    // The protocols' folder, where the journals, the store and the sheet are.
    QString folder() const;
    const event::Day& day() const { return day_; }
    void set_day(const event::Day& day);
    const event::DayBook& book() const { return book_; }
    const event::DaySheet& sheet() const { return sheet_; }
    // The days the folder's confirmed races were armed on, and today, the latest first.
    std::vector<event::Day> days() const;

    // Reads the journals again and tells the windows when done.
    void recompute();
    // Writes the sheet of the day as computed then, the same the window then shows; a class
    // without a counted race loses its files. The job's number: sheet_written tells its end.
    uint64_t write_sheet();

    // The operator's edits of the day shown, saved in the order made. Each returns empty once
    // posted; the store's answer comes later (status(), and a message when refused), and a
    // refused edit leaves everything as it was.
    // A list shorter than the day's entries file is refused unless `fewer` says the official
    // agreed; refused, the official is asked when the store's answer comes, and on his word
    // the list is saved again.
    QString set_entries(const std::vector<event::Entry>& entries,
                        event::FewerEntries fewer = event::FewerEntries::refuse);
    QString set_overrides(const std::vector<event::HeatOverride>& overrides);
    QString set_best_of(int32_t best_of);
    QString add_penalty(const std::string& journal_name, int32_t boat, const QString& reason);
    QString remove_penalty(int64_t id);
    QString set_left_out(const std::string& journal_name, bool left_out);
    // The judges' set-up of a day, kept and read on the race day's thread as the edits are.
    // Saving answers as they do (status(), a notice when refused) and with judges_saved; the set-up
    // read comes with judges_loaded. Each returns the job's number, 0 when nothing was posted (at
    // exit).
    uint64_t save_judges(const event::Day& day, const event::JudgeSetup& setup);
    uint64_t load_judges(const event::Day& day);
    // Import replaces the day's entries with the file's, all or nothing.
    QString import_entries(const QString& path);
    QString export_entries(const QString& path);

    // The entry name of a racer of the race now armed, empty when no entry matches: for the
    // live view, the sound's calls and the race's results.
    QString entry_name(int32_t racer);

    // What the store said when it opened (a rebuild, a failure), empty when nothing.
    QString store_note() const { return store_note_; }

    // "сохраняется…" while a save waits, "обновляется…" while the standings are read again,
    // then what the last save came to ("Сохранено." or why not); empty before any.
    QString status() const { return status_; }
    bool saving() const { return !pending_saves_.empty(); }
    // Whether every job posted has come back.
    bool idle() const { return answered_ == posted_; }

    // How long the exit gives the standings still pending; saves are always made.
    static constexpr int exit_bound_ms = 5000;

    void open_standings();
    void open_entries();

    // Brings the sheets up to date after the board's race was confirmed, as the race day does
    // when it follows the confirmation: for a race day that came on after it.
    void follow_confirmed_race();

  signals:
    void changed();
    void status_changed();
    // The sheet was written by a job covering `seq`; `failed` names the files not written.
    void sheet_written(uint64_t seq, const QStringList& failed);
    // The outcome of save_judges's job `seq`: `said` is why it was not kept.
    void judges_saved(uint64_t seq, bool ok, const QString& said);
    // What load_judges's job `seq` read: none when the day has no set-up saved (or the store
    // could not be read: `said` tells why).
    void judges_loaded(uint64_t seq, const event::Day& day,
                       const std::optional<event::JudgeSetup>& setup, const QString& said);

  private:
    void follow(int kind);
    void after_confirmation();
    DayJob job() const;
    uint64_t post(DayJob job);
    void take(const std::shared_ptr<const DayResult>& result);
    void set_status();
    QString edit(std::function<bool(event::DayStore&)> change, bool from_outside = false);
    QString post_entries(const std::vector<event::Entry>& entries, event::FewerEntries fewer,
                         bool from_outside);
    const event::DayBook* book_of(const event::Day& day) const;
    void want_book(const event::Day& day);

    board::BoardFace& board_;
    std::unique_ptr<DayWorker> worker_;
    uint64_t posted_ = 0;
    uint64_t answered_ = 0;
    std::set<uint64_t> pending_saves_;
    struct EntrySave {
        std::vector<event::Entry> entries;
        bool from_outside = false;
    };
    std::map<uint64_t, EntrySave> entry_saves_;
    std::set<uint64_t> judges_saves_;
    QString status_;
    QString last_said_;
    bool reload_entries_ = false;
    // The newest standings computed, until they are the ones to show.
    std::shared_ptr<const DayResult> held_;
    QString store_note_;
    event::Day day_;
    event::DayBook book_;
    event::DaySheet sheet_;
    std::vector<event::Day> race_days_;
    // The entries of the days asked for (the shown one, the armed race's), as last read.
    std::map<event::Day, event::DayBook> books_;
    // After "Подтвердить": waits until the journal holds the confirmation before reading it.
    QTimer confirm_wait_;
    uint32_t confirm_seq_ = 0;
    int confirm_polls_ = 0;
    DayStandingsWindow* standings_ = nullptr;
    DayEntriesWindow* entries_ = nullptr;
};

// The board's race day, once installed; null before.
RaceDay* race_day_of(board::BoardFace& board);
// The entry name of a racer of the armed race, empty without entries or race day.
QString race_day_entry_name(board::BoardFace& board, int32_t racer);

// Installs the race day on the board: its items in the board's menu with their shortcuts, its
// following of the race, and the import of --entries FILE (a refusal goes to standard error).
RaceDay* install_race_day(board::BoardFace& board, const QString& entries_file);

}  // namespace board
