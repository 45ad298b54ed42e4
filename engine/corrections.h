#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/correction_history.h"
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
    // remove_at and move_at: the crossing's number and its moment as the
    // operator saw it; add_at: the moment of the crossing added, and `lap`
    // nonzero when it joins the add before it as one correction (add_crossings).
    int32_t lap = 0;
    int32_t moment_ms = 0;
};

// What became of a correction; every refusal changes nothing.
enum class CorrectionResult : uint8_t {
    applied,
    not_taken,          // the race takes no corrections now, or no such racer
    crossed_meanwhile,  // the racer's last crossing is not the one the operator saw
    no_crossing,        // no such crossing, or nothing to remove, put back or move
    too_many_laps,      // the racer would get a 121st lap
    after_closing,      // later than the racer's closing crossing
    before_start,       // not after the race start
    after_now,          // later than the race clock now
    same_moment,        // a racer crossed within that hundredth of a second (`other_racer`)
    nothing_to_undo,
    nothing_to_redo,
    records_refuse,  // an undo or redo the records no longer allow (`other_racer` would refuse)
};

struct CorrectionReport {
    CorrectionResult result = CorrectionResult::not_taken;
    // The correction the records got (for an undo or a redo, the one it concerns).
    CorrectionStep step{};
    int32_t other_racer = 0;  // same_moment and records_refuse: the racer named

    bool applied() const { return result == CorrectionResult::applied; }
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

// Takes crossing n (1..laps) away, with what it meant for the racer's close;
// the lap after it is measured from the crossing before.
RemovedCrossing take_crossing(TRacer& r, int32_t n, int32_t race_start_ms);
// Puts a crossing among the others in order, splitting the lap it falls in; a
// closing one that becomes the newest of an open racer closes it. Room for a
// lap is the caller's to check.
void put_crossing(TRacer& r, const RemovedCrossing& c, int32_t race_start_ms);
// The number of the racer's first crossing at this moment, 0 when it has none.
int32_t crossing_number(const TRacer& r, int32_t pass_ms);

// Whether a racer can take a crossing of this moment: it has fewer than 120
// laps, and when it is closed the crossing is not later than its closing one.
bool can_receive(const TRacer& to, int32_t pass_ms, int32_t race_start_ms);

// Moves the last counted crossing of `from` into `to` at its own time: as the
// newest lap of `to` when later than its last crossing, otherwise by splitting
// the lap that contains it. No minimum lap applies. A closing crossing that
// becomes the newest of an open racer closes that racer with its finish_ms.
bool move_last_crossing(TRacer& from, TRacer& to, int32_t race_start_ms);

using RacerRecords = std::array<TRacer, racer_slots + 1>;  // [1..15]

// What a correction is judged by besides the records.
struct CorrectionFrame {
    int32_t racer_count = 0;
    int32_t race_start_ms = 0;
    // Stopped or finished: a crossing added at or after stop_ms to an open
    // racer, as its newest, closes it as its key would have.
    bool stopped = false;
    int32_t stop_ms = 0;
    std::optional<int32_t> now_ms;  // a crossing added later than this is refused
};

// Any correction on a race's records and its history, nothing waiting for
// the lap worker: the one judgement apply_correction and the journal's
// replay share. A new correction is recorded in the history; an undo or a
// redo moves through it.
CorrectionReport correct_records(RacerRecords& racers, CorrectionHistory& history,
                                 const Correction& c, const CorrectionFrame& frame);

// Several crossings of one racer added as one correction (the boat's crossings counted by hand
// while the program was down), all or none: the first refusal leaves the records and the
// history as they were and is the report. Each is marked as added, and an undo or a redo takes
// them together. Moments are taken in race order; `seen_last_pass_ms` as for one add.
std::vector<Correction> added_crossings(int32_t racer, std::vector<int32_t> moments_ms,
                                        int32_t race_start_ms,
                                        std::optional<int32_t> seen_last_pass_ms);
CorrectionReport correct_records_together(RacerRecords& racers, CorrectionHistory& history,
                                          const std::vector<Correction>& corrections,
                                          const CorrectionFrame& frame);
// `count` moments spread evenly inside an interruption from `from_ms` to `to_ms` of race
// time (both excluded), as moments of the clock.
std::vector<int32_t> spread_over(int32_t from_ms, int32_t to_ms, int32_t count,
                                 int32_t race_start_ms);

// What a racer's menu offers right now.
struct CorrectionOptions {
    bool open = false;  // the race takes corrections and the racer takes part
    bool can_remove = false;
    bool can_restore = false;
    std::array<bool, racer_slots + 1> can_move_to{};  // [1..racer_count], never the racer itself
    int32_t last_pass_ms = 0;  // the racer's last crossing, one still waiting included
    bool can_add = false;      // below 120 laps and open, or closed with room before its close
    bool can_undo = false;     // the race has a correction in effect
    bool can_redo = false;     // and one taken back
};

// The frame a correction is judged in now: the race's state, start, stop and clock.
CorrectionFrame correction_frame(RaceData& race);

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
// The same, saying what became of it.
CorrectionReport try_correction(RaceData& race, const Correction& correction);
// Corrections made together, all or none (added_crossings), journalled one by one.
CorrectionReport try_corrections(RaceData& race, const std::vector<Correction>& corrections);

// The race's records and history as they stand, every waiting crossing
// counted, and what the correction would make of them, leaving the race as
// it is: a warning can be judged before the correction is made.
struct CorrectionPreview {
    RacerRecords before{};
    RacerRecords after{};
    CorrectionReport report;
};
CorrectionPreview preview_correction(RaceData& race, const Correction& correction);
CorrectionPreview preview_corrections(RaceData& race, const std::vector<Correction>& corrections);

}  // namespace engine
