#pragma once

#include <cstdint>

namespace engine {

struct RaceSettings;

// What changed a race's records or state, as the journal keeps it. A plain
// fixed-size value, so the lap worker can post one without allocating.
enum class RaceEventKind : uint8_t {
    start,
    stop,
    finish,
    cancel,
    confirm,
    lap,
    close,
    correction,
    // A counting station's report of a crossing (`station`, `racer`, `moment_ms`, its
    // uncertainty in `lap_ms`, the station's `sequence`): kept for the jury and the restore, it
    // changes no record by itself.
    report,
    // A merged boat's laps changed by its stations' reports: `correction` is remove_at (the
    // crossing `lap` at `moment_ms` taken) or add_at (a crossing put at `moment_ms`).
    merge,
};

// An operator's correction of a racer's counted crossings (engine/corrections.h).
enum class CorrectionKind : uint8_t {
    remove_last,      // "Удалить последний круг"
    restore_removed,  // "Вернуть удалённый круг"
    move_last,        // "Передать последний круг гонщику"
    // From a racer's lap sheet: crossing `lap` at `moment_ms`, or a missed one added at
    // `moment_ms`.
    remove_at,
    add_at,
    move_at,
    // The race's newest correction in effect taken back, or the one taken back last made again.
    undo,
    redo,
};

struct RaceEvent {
    RaceEventKind kind = RaceEventKind::start;
    // Taken from RaceData::event_seq where the change took effect (under
    // racers_lock when it touches the records); the journal writes events in
    // this order, whatever order the threads post them in.
    uint32_t seq = 0;
    int32_t racer = 0;
    int32_t lap = 0;        // the racer's laps once this crossing was counted
    int32_t moment_ms = 0;  // start or stop moment, or the crossing's now_ms
    int32_t lap_ms = 0;
    int32_t finish_ms = 0;  // closing crossings
    // A correction that changed the records: its operation, and for a move the
    // racer given the crossing. The newer operations also keep the crossing's
    // number in `lap` (0 where none) and its moment in `moment_ms`; an undo or
    // a redo names the racers and the crossing of the correction it concerns.
    CorrectionKind correction = CorrectionKind::remove_last;
    int32_t to_racer = 0;
    int32_t station = 0;   // report
    int64_t sequence = 0;  // report
};

// Receives every event of the races; set once before the workers start.
class RaceEventSink {
  public:
    virtual ~RaceEventSink() = default;
    // Any thread. Never waits for the disk and never allocates.
    virtual void post(const RaceEvent& event) noexcept = 0;
    // The UI thread, when new race parameters were accepted.
    virtual void armed(uint32_t seq, const RaceSettings& settings) = 0;
};

}  // namespace engine
