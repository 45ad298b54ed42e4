#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/correction_history.h"
#include "engine/race_data.h"
#include "journal/journal_record.h"

namespace journal {

enum class Phase : uint8_t { none, armed, running, stopped, finished, confirmed, cancelled };

// A counting station's report as the journal kept it.
struct StationRecord {
    int32_t station = 0;
    int32_t racer = 0;
    int32_t moment_ms = 0;
    int32_t uncertainty_ms = 0;
    int64_t sequence = 0;

    bool operator==(const StationRecord&) const = default;
};

// A race as its journal tells it, in the moments of the clock the records
// were made on (shifted by each resume).
struct RaceImage {
    Phase phase = Phase::none;
    engine::RaceSettings settings;
    int32_t start_ms = 0;
    int32_t stop_ms = 0;
    std::array<engine::TRacer, engine::racer_slots + 1> racers{};  // [1..racer_count]
    engine::CorrectionHistory corrections;  // for undo and redo after the restore
    // Each resume of a started race: from its latest moment before to the resume.
    std::vector<engine::Interruption> interruptions;
    int64_t armed_wall_ms = 0;
    int64_t last_wall_ms = 0;
    // The latest moment on the race's clock and the wall-clock time it was made at.
    bool has_anchor = false;
    int32_t anchor_ms = 0;
    int64_t anchor_wall_ms = 0;
    std::string protocol_file_name;  // UTF-8, once the protocol was written
    std::string protocol_outcome;
    // The stations' reports since the start (a restart forgets them, as it forgets the laps),
    // and the race's latest stations record (rule and set-up), when it has one.
    std::vector<StationRecord> reports;
    bool has_stations = false;
    std::string stations_rule;
    std::string stations_setup;
};

enum class ReplayFault : uint8_t {
    none,
    no_arm,              // the first record does not arm a race
    bad_settings,        // settings the parameters dialog cannot give
    racer_out_of_range,  // a racer above racer_count, or none
    too_many_laps,
    time_out_of_range,
    // A record its race's state does not allow, a lap that does not follow, or a correction
    // the records refuse.
    out_of_order,
};

struct Replay {
    RaceImage image;
    int32_t applied = 0;  // records taken into the image
    ReplayFault fault = ReplayFault::none;
};

// Applies the records in order and stops before the first one that does not
// fit the race so far; the image is that of every record before it.
Replay replay(const std::vector<Record>& records);

// The same, one record at a time as a journal is read, so that the reading can stop at the
// first record that does not fit.
class Replaying {
  public:
    Replaying();
    ~Replaying();
    // False from the first record that does not fit on: it and those after it are not applied.
    bool apply(const Record& record);
    Replay result() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// Moves every moment of the race on its clock by shift_ms, modulo a day: a resume onto the
// clock of a new run.
void shift_moments(RaceImage& image, int32_t shift_ms);

// Whether a journal in this phase belongs to a race that can go on.
bool unfinished(Phase phase);

}  // namespace journal
