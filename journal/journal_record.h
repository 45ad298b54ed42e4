#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/race_data.h"
#include "engine/race_events.h"

namespace journal {

// The first line of every journal names the format and its version.
inline constexpr std::string_view format_name = "ecoboard-journal";
// Goes up with every change to what a line holds: a new record kind, a field added to, taken
// from or moved in a kind's row (journal_record.cpp), a name changed. The reader goes on
// reading every earlier version; a later one it reports as such and leaves alone.
// 1: kind, wall time, the kind's fields. 2: each line also carries its number in the journal
// and its race, so that a line out of place reads as damaged. 3: the counting stations' kinds
// (report, merge, stations).
inline constexpr int32_t format_version = 3;

enum class RecordKind : uint8_t {
    arm,     // the accepted settings
    start,   // moment: the start
    stop,    // moment: the stop
    finish,  // moment: the finish by time
    cancel,
    confirm,
    lap,       // racer, lap, moment (the crossing's now_ms), lap_ms
    close,     // the same and finish_ms: the crossing that closed the racer
    protocol,  // after the confirmation: the file's name and the write outcome
    // Restored after a restart: moment, the new clock's now; every earlier moment moves by
    // shift_ms.
    resume,
    // An operator's correction of a racer's laps: outcome names the operation
    // ("remove_last", "restore_removed", "move_last"), racer and, for a move, to_racer whom it
    // concerns (0 otherwise). The later operations ("remove_at", "add_at", "move_at", "undo",
    // "redo") also keep lap, the crossing's number (0 where none), and moment, the crossing's
    // moment; an undo or a redo names the racers and the crossing of the correction it concerns.
    correction,
    // A counting station's report: station, racer (the boat), moment, lap_ms (the moment's
    // uncertainty) and sequence (the station's own number of it).
    report,
    // A merged boat's laps changed by its stations: outcome "remove_at" (the crossing lap at
    // moment taken) or "add_at" (a crossing put at moment), racer.
    merge,
    // The stations of the race from here on: outcome the rule ("any", "majority"), setup the
    // stations and their boats (station_setup_text).
    stations,
};

// One line of the journal. Only the fields of its kind are meaningful.
struct Record {
    RecordKind kind = RecordKind::arm;
    // The line's number in its journal (the arm record's is 1) and its race (the arm record's
    // wall_ms): given by the journal's Numbering as the line is written.
    uint32_t seq = 0;
    int64_t race = 0;
    int64_t wall_ms = 0;  // UTC, ms since 1970, when the record was made (its moment's time)
    int32_t racer = 0;
    int32_t lap = 0;
    int32_t moment_ms = 0;
    int32_t lap_ms = 0;
    int32_t finish_ms = 0;
    int32_t shift_ms = 0;
    int32_t to_racer = 0;           // correction
    int32_t station = 0;            // report
    int64_t sequence = 0;           // report
    engine::RaceSettings settings;  // arm
    std::string outcome;    // protocol: "written", "declined", ...; correction: the operation
    std::string file_name;  // protocol: UTF-8
    std::string setup;      // stations: UTF-8

    bool operator==(const Record&) const = default;
};

// Numbers the records of one journal in the order they are written: an arm record begins a
// journal and names its race.
class Numbering {
  public:
    void stamp(Record& record);

  private:
    uint32_t next_ = 1;
    int64_t race_ = 0;
};

// A correction record's name of its operation, and back; nothing for a name of none.
std::string_view correction_name(engine::CorrectionKind kind);
std::optional<engine::CorrectionKind> correction_from_name(std::string_view name);

// The record an engine event makes.
Record record_from_event(const engine::RaceEvent& event, int64_t wall_ms);
Record arm_record(const engine::RaceSettings& settings, int64_t wall_ms);

// `text`, a space, '*', its CRC-32 in eight hex digits and '\n'.
std::string checked_line(std::string_view text);
// "ecoboard-journal 2 *crc\n"
std::string header_line(int32_t version = format_version);
// The record's text as a checked line, in the current version or an earlier one.
std::string record_line(const Record& record, int32_t version = format_version);

enum class LineFault : uint8_t {
    none,
    checksum,
    unknown_kind,
    malformed,
    out_of_place,  // whole, but not the next line of this journal's race
};
struct ParsedLine {
    LineFault fault = LineFault::none;
    Record record;
};
// One line without its '\n', of the given version (1 or the current one).
ParsedLine parse_record_line(std::string_view line, int32_t version = format_version);
// The header's version, or nothing when the line is no journal header.
std::optional<int32_t> parse_header_line(std::string_view line);

}  // namespace journal
