#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/race_data.h"
#include "journal/journal_reader.h"
#include "journal/journal_replay.h"

namespace journal {

// Where a restored race's moments go on the new run's clock.
struct ResumePlan {
    int32_t shift_ms = 0;  // added to every moment of the journal, modulo a day
    int32_t now_ms = 0;    // the new run's clock at the restore
    // The class's time ran out while the program was down: the race comes
    // back finished at its proper moment (on the new clock).
    bool finish = false;
    int32_t finish_ms = 0;
    // False when the wall clock now reads earlier than the journal's last record (set back
    // since): the downtime cannot be known, and the race's clock goes on from that record.
    bool downtime_known = true;
};

// The wall-clock times place the journal's latest moment on the new clock:
// the time the program was down is the wall-clock time since the last record,
// or none when the wall clock now reads earlier than that record.
ResumePlan plan_resume(const RaceImage& image, int64_t wall_now_ms, int32_t now_ms);

// The image moved onto the new clock by the plan, finished if it says so.
RaceImage resumed_image(const RaceImage& image, const ResumePlan& plan);

// The records a restore adds to the continued journal: the resume, at `wall_now_ms`, and the
// finish when the plan has one, at the wall time of its own moment, so that a later restore
// anchors on a moment and the time that belong together.
std::vector<Record> resume_records(const RaceImage& image, const ResumePlan& plan,
                                   int64_t wall_now_ms);

// Puts a resumed image into the race data: settings, records (each racer
// marked for its display), start, stop and clock moments, and the race state
// (an armed race keeps the state it has). Call with no race under way.
void restore_race(engine::RaceData& race, const RaceImage& image);

// One journal found at start-up.
struct FoundJournal {
    std::string path;
    JournalRead read;
    Replay replay;
};
FoundJournal examine_journal(std::string path, std::string_view bytes);

// A race confirmed without its protocol record: the program ended while the protocol was
// being written (an overwrite or retry question open), and its files may be missing.
bool needs_protocol(const RaceImage& image);
// An unfinished race, or one that needs its protocol.
bool offerable(const RaceImage& image);

// The journals to offer, the newest last whole record first.
std::vector<std::size_t> journals_to_offer(const std::vector<FoundJournal>& found);
// The first of them.
std::optional<std::size_t> journal_to_offer(const std::vector<FoundJournal>& found);

// "X.journal" -> "X.journal.declined", "X.journal.restored"; numbered when taken.
std::string aside_name(const std::string& path, const std::string& why,
                       bool (*exists)(const std::string&));

}  // namespace journal
