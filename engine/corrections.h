#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "engine/race_data.h"

namespace engine {

// An operator's corrections of false crossings, while a race runs, is
// stopped or is finished.
//
// A racer's crossings are pass_ms[1..laps]; its laps are the differences
// between consecutive crossings, the first from the race start. The record
// keeps one removed crossing (`TRacer::removed`) that can be put back. It is
// forgotten when the record is reset (arming, restart, cancel), when it is put
// back, when a later removal takes its place, and as soon as the racer's last
// crossing is no longer earlier than it: a crossing counted by the lap worker
// (always later, since a correction first counts any crossing still waiting)
// or one received from another racer at or after its time.

struct Correction {
    CorrectionKind kind = CorrectionKind::remove_last;
    int32_t racer = 0;
    int32_t to_racer = 0;  // move_last only
    // The racer's last crossing as the operator saw it when choosing; when it
    // has changed since (a crossing came meanwhile), nothing is done, so a
    // correction never hits a lap the operator did not see.
    std::optional<int32_t> seen_last_pass_ms;
};

// The pure operations on records. The caller holds racers_lock and has
// counted any crossing still waiting for the lap worker. Each returns
// whether it changed the record; a refused one changes nothing.

// The racer's last counted crossing, or the race start while it has none.
int32_t last_crossing_ms(const TRacer& r, int32_t race_start_ms);

// Takes the last counted crossing away and keeps it as the removed one.
// With 0 laps nothing happens. A racer closed beyond its 120th lap (its closing
// crossing had no room) gets that closing crossing as its last lap instead, and
// stays closed by it; putting the removed one back moves it beyond again.
bool remove_last_crossing(TRacer& r, int32_t race_start_ms);

// Whether the removed crossing can be put back: one is held, it is later than
// the racer's last crossing, the racer is open and has room for a lap.
bool can_restore(const TRacer& r, int32_t race_start_ms);
bool restore_removed_crossing(TRacer& r, int32_t race_start_ms);

// Whether a racer can take a crossing of this moment: it has fewer than 120
// laps, and when it is closed the crossing is not later than its closing one.
bool can_receive(const TRacer& to, int32_t pass_ms, int32_t race_start_ms);

// Moves the last counted crossing of `from` into `to` at its own time: as the
// newest lap of `to` when later than its last crossing, otherwise by splitting
// the lap that contains it. No minimum lap applies. A closing crossing that
// becomes the newest of an open racer closes that racer with its finish_ms.
bool move_last_crossing(TRacer& from, TRacer& to, int32_t race_start_ms);

// What a racer's menu offers right now.
struct CorrectionOptions {
    bool open = false;  // the race takes corrections and the racer takes part
    bool can_remove = false;
    bool can_restore = false;
    std::array<bool, racer_slots + 1> can_move_to{};  // [1..racer_count], never the racer itself
    int32_t last_pass_ms = 0;  // the racer's last crossing, one still waiting included
};

// Whether corrections are taken in this state: running, stopped, finished.
bool takes_corrections(RaceState state);

// The options of racer k, judged as apply_correction would judge them now.
CorrectionOptions correction_options(RaceData& race, int32_t k);

// The one way a correction reaches the records, on the UI thread: checks the
// state and the racers, counts a crossing still waiting for the lap worker
// (as the confirmation does), applies the correction under racers_lock, marks
// the changed racers for the lap worker and then wakes it, so their panels,
// the places and the fastest racer follow as after a lap. The journal gets
// each counted crossing and then the correction, when it changed a record.
// True when a record changed.
bool apply_correction(RaceData& race, const Correction& correction);

}  // namespace engine
