#pragma once

#include <QObject>
#include <QThread>
#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "event/day_sheet.h"
#include "event/day_store.h"

namespace board {

// One piece of the race day's work for its thread: a change of the store (a save), and whether
// the day is to be read again from the journals and its sheet written.
struct DayJob {
    std::filesystem::path folder;
    event::Day day;  // the day the window shows
    // A save: applied in the order posted, never skipped; false with the store's last_error.
    std::function<bool(event::DayStore&)> change;
    bool compute = true;
    // The sheet written (computed first); after a save, only when the save was kept.
    bool write_sheet = false;
    // Other days whose sheets are to be written too (a race confirmed on another day than shown).
    std::vector<event::Day> write_days;
    // Other days whose entries are wanted (the armed race's), for calling racers by name.
    std::vector<event::Day> books;
    // A save made from outside the entries window (an import): the window shows it when done.
    bool entries_from_outside = false;
    // The day whose judges' set-up is wanted, read after the saves before it.
    std::optional<event::Day> judges;
};

struct DaySave {
    uint64_t seq = 0;
    bool ok = false;
    std::string said;  // the store's words, also after a kept change whose backup failed
    // Refused only for making the day's entries shorter than their file beside the store.
    bool fewer_refused = false;
};

// The judges' set-up a job asked for: none when the day has none saved, or the folder no store,
// or the store could not be read (then `said` tells why).
struct JudgesRead {
    uint64_t seq = 0;
    event::Day day;
    std::optional<event::JudgeSetup> setup;
    std::string said;
};

// What the thread hands back: the outcomes of the saves it made, in their order, and, when it
// computed, the newest standings of the newest job it had taken.
struct DayResult {
    uint64_t seq = 0;  // the newest job this covers
    std::vector<DaySave> saves;
    bool computed = false;
    event::Day day;
    event::DayBook book;
    event::DaySheet sheet;
    std::vector<event::Day> race_days;
    std::map<event::Day, event::DayBook> books;
    bool wrote = false;
    std::vector<std::string> failed;  // the sheet's files that could not be written or removed
    std::string store_note;
    bool entries_from_outside = false;
    std::vector<JudgesRead> judges;  // in the order asked
};

// The race day's thread: the store's transactions (SQLite waits for another holder of its lock)
// and the journals' reading and the sheet's files, none of which the UI thread may wait for.
// Jobs run in the order posted; the standings of a batch are computed once, for the newest job,
// and not at all while newer jobs wait. Results come back as a queued signal.
class DayWorker : public QObject {
    Q_OBJECT
  public:
    DayWorker();
    ~DayWorker() override;

    // From the UI thread. The job's number, counting from 1.
    uint64_t post(DayJob job);
    // At exit: every posted save is made (each bounded by the store's busy wait); the standings
    // and sheet still pending are given `bound_ms`, then left for the next run. Nothing is
    // delivered after it.
    void finish(int bound_ms);

  signals:
    void done(std::shared_ptr<const board::DayResult> result);

  private:
    class Runner;
    QThread thread_;
    Runner* runner_ = nullptr;
    uint64_t posted_ = 0;
    bool finished_ = false;
};

}  // namespace board

Q_DECLARE_METATYPE(std::shared_ptr<const board::DayResult>)
