#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "engine/correction_history.h"
#include "engine/race_events.h"
#include "platform/core/clock.h"
#include "platform/core/signal.h"

namespace engine {

constexpr int32_t max_laps = 120;
constexpr int32_t racer_slots = 15;   // records and panels 1..15
constexpr int32_t keyed_racers = 12;  // F1..F12

// A stretch of race time, in ms after the start, that the program was down
// for: a restored race's crossings in it were never counted.
struct Interruption {
    int32_t from_ms = 0;
    int32_t to_ms = 0;

    bool operator==(const Interruption&) const = default;
};

// One racer's record. The lap arrays are indexed from 1; entry 0 stays 0.
struct TRacer {
    int32_t laps = 0;
    int32_t best_lap_no = 0;
    int32_t best_lap_ms = 0;
    int32_t prev_pass_ms = 0;
    int32_t last_pass_ms = 0;
    bool pending = false;
    bool closed = true;
    int32_t finish_ms = 0;
    std::array<int32_t, max_laps + 1> pass_ms{};
    std::array<int32_t, max_laps + 1> lap_ms{};
    // Set with `pending` by an accepted crossing and cleared when it is
    // counted, so a re-display request is never mistaken for a crossing.
    bool uncounted = false;
    // The crossing an operator's removal took away last, so it can be put
    // back (engine/corrections.h says when it is forgotten).
    RemovedCrossing removed{};

    bool operator==(const TRacer&) const = default;
};

enum class RaceState : uint8_t {
    race_aborted,
    race_started,
    race_stopped,
    race_finished,
    race_finished_confirmed,
    preparation_aborted,
};

enum class Button2Action : uint8_t { start_new_race, stop_race, restart_race, confirm_race_finish };
enum class Button3Action : uint8_t { cancel_race, do_nothing };

// The settings of an accepted race parameters dialog.
struct RaceSettings {
    int32_t racer_count = 0;
    int32_t min_lap_ms = 0;
    int32_t race_duration_ms = 0;
    platform::LocalDateTime event_datetime;
    std::string class_token, heat_token, group_token;
    std::string class_text, heat_text, group_text;  // UTF-8 item texts

    bool operator==(const RaceSettings&) const = default;
};

// Everything the UI thread and the three workers share, one instance per run.
struct RaceData {
    std::array<TRacer, racer_slots + 1> racers{};  // [1..15]
    std::mutex racers_lock;
    // Counts record resets (under racers_lock). A display composed before a
    // reset is dropped when it reaches the UI thread after it, so a cleared
    // board never shows the previous race's texts.
    std::atomic<uint32_t> records_generation{0};
    // The race's corrections for undo and redo (under racers_lock).
    CorrectionHistory corrections;
    // A restored race's interruptions (UI thread; cleared with the records).
    std::vector<Interruption> interruptions;

    std::atomic<int32_t> racer_count{0};
    std::atomic<int32_t> min_lap_ms{0};
    std::atomic<int32_t> race_duration_ms{0};
    std::atomic<int32_t> race_start_ms{0};
    std::atomic<int32_t> clock_origin_ms{0};
    std::atomic<int32_t> stop_moment_ms{0};
    std::atomic<RaceState> race_state{RaceState::race_aborted};
    std::atomic<Button2Action> button2_action{Button2Action::start_new_race};
    std::atomic<Button3Action> button3_action{Button3Action::do_nothing};

    // The accepted settings, written only while no race runs and read only on
    // the UI thread; the workers read the three counts above, kept atomic.
    RaceSettings settings;

    platform::AutoResetSignal lap_event;
    platform::AutoResetSignal places_event;
    // Set by the start (a restart too), after race_state, and by the shutdown:
    // the clock worker sleeps on it while no race runs.
    platform::AutoResetSignal clock_event;

    // The race journal, when one is kept; set before the workers start.
    RaceEventSink* event_sink = nullptr;
    std::atomic<uint32_t> event_seq{0};

    // The boats counting stations merge, bit k for boat k: their fresh key presses go to the
    // merge (engine/crossing_input.h's StationKeys) instead of the records. Set on the UI thread.
    std::atomic<uint32_t> merged_boats{0};

    // Crossings kept while a race that may come back cannot take them yet
    // (engine/crossing_input.h).
    struct HeldCrossing {
        int32_t racer = 0;
        int32_t moment_ms = 0;
    };
    static constexpr int32_t held_capacity = 4096;
    std::atomic<bool> holding{false};  // read first, so a crossing of a race pays no lock
    std::mutex held_lock;
    int32_t held_count = 0;
    std::array<HeldCrossing, held_capacity> held{};
};

// Hands an event to the sink, if any; never under racers_lock.
inline void post_event(RaceData& race, const RaceEvent& event) {
    if (race.event_sink != nullptr) race.event_sink->post(event);
}

// Clears all 15 records to their reset values (every racer closed), under racers_lock.
void reset_records(RaceData& race);

}  // namespace engine
