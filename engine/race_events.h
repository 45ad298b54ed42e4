#pragma once

#include <cstdint>

namespace engine {

struct RaceSettings;

// What changed a race's records or state, as the journal keeps it. A plain
// fixed-size value, so the lap worker can post one without allocating.
enum class RaceEventKind : uint8_t { start, stop, finish, cancel, confirm, lap, close };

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
