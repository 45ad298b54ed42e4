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
};

// The wall-clock times place the journal's latest moment on the new clock:
// the time the program was down is the wall-clock time since the last record,
// or none when the wall clock now reads earlier than that record.
ResumePlan plan_resume(const RaceImage& image, int64_t wall_now_ms, int32_t now_ms);

// The image moved onto the new clock by the plan, finished if it says so.
RaceImage resumed_image(const RaceImage& image, const ResumePlan& plan);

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

// The journal to offer: among the unfinished races, the one whose last whole
// record is the newest.
std::optional<std::size_t> journal_to_offer(const std::vector<FoundJournal>& found);

// "X.journal" -> "X.journal.declined", "X.journal.restored"; numbered when taken.
std::string aside_name(const std::string& path, const std::string& why,
                       bool (*exists)(const std::string&));

}  // namespace journal
