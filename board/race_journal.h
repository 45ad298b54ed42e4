#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "engine/race_data.h"
#include "journal/journal_restore.h"
#include "journal/journal_writer.h"
#include "platform/qt/folder_lock.h"
#include "platform/qt/qt_dispatcher.h"
#include "protocol/protocol_file.h"

class TForm1;

// The scoreboard's side of the race journal: the writer worker, beside the
// protocol and named after the race, and the restore of an unfinished race
// at start-up.
class BoardJournal {
  public:
    // Becomes the race's event sink; create it before the workers.
    explicit BoardJournal(engine::RaceData& race);
    // Writes what is still queued; the workers must have stopped.
    ~BoardJournal();

    // After the confirmation: the protocol's file name and how writing it went.
    void protocol_written(const QString& path, protocol::WriteResult result);

    // Once the scoreboard is shown: offers the unfinished races in the protocol's folder, the
    // newest first, until one is taken back onto the board; a confirmed race whose protocol
    // was never written is offered for writing it.
    void offer_restore(TForm1& board);

    journal::JournalWriter& writer() { return *writer_; }

    // Another copy of the program holds the race folder: no race is offered or started here and
    // no journal is written; `refusal` is what "Старт" says. Set before the loop runs.
    void set_read_only(const QString& refusal);
    // The lock by which this copy holds the race folder (null: none could be made). Journals are
    // set aside or continued only while it still names this process.
    void set_folder_lock(const platform::FolderLock* lock) { folder_lock_ = lock; }
    // False, after saying why, when this copy may not start a race.
    bool may_start_race() const;
    // The race last taken back from its journal, on its new clock; null before any.
    const journal::RaceImage* restored_image() const {
        return restored_ ? &*restored_ : nullptr;
    }

  private:
    void restore(TForm1& board, const journal::FoundJournal& found, const journal::ResumePlan& plan,
                 int64_t wall_now_ms);
    void write_missing_protocol(TForm1& board, const journal::FoundJournal& found);
    void set_aside(const journal::FoundJournal& found, const QByteArray& fingerprint);
    // True while no other copy can have taken the folder; says so otherwise.
    bool folder_still_ours() const;

    engine::RaceData& race_;
    platform::QtDispatcher dispatcher_;
    std::unique_ptr<journal::JournalWriter> writer_;
    bool read_only_ = false;
    QString refusal_;
    const platform::FolderLock* folder_lock_ = nullptr;
    std::optional<journal::RaceImage> restored_;
};

// The journal of the race now armed: the protocol's folder and name, ".journal" for ".txt".
QString journal_path(const engine::RaceData& race);
// The question that offers a race found in a journal: `place` of `count` offered this start,
// with the plan the restore would follow.
QString restore_question(const journal::FoundJournal& found, const journal::ResumePlan& plan,
                         int place = 1, int count = 1);
