#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/corrections.h"
#include "engine/race_data.h"

namespace stress {

// A racer as nothing but the list of its crossings, the stress test's own
// account of what an operator's correction must do. Times are ms after the
// race start, so the order holds across midnight.
struct CrossingList {
    std::vector<int32_t> after_start;  // ascending
    bool closed = false;               // by its last crossing
    int32_t finish_ms = 0;
    std::optional<engine::RemovedCrossing> removed;
};

// The record's crossings with one still waiting for the lap worker counted,
// which also forgets a removed crossing. Valid below 120 laps.
CrossingList crossing_list(const engine::TRacer& r, int32_t race_start_ms);

// The record that must result, nothing waiting; `pending` is left to the caller.
engine::TRacer record_of(const CrossingList& list, int32_t race_start_ms);

// The first field in which a record differs from the one wanted, as
// "field is X, wanted Y"; nullopt when they are equal.
std::optional<std::string> record_difference(const engine::TRacer& got, const engine::TRacer& want);

bool list_can_restore(const CrossingList& list, int32_t race_start_ms);
bool list_can_receive(const CrossingList& list, int32_t after_start_ms);

// The corrections on lists; false, and nothing changed, where refused.
bool list_remove(CrossingList& list, int32_t race_start_ms);
bool list_restore(CrossingList& list, int32_t race_start_ms);
bool list_move(CrossingList& from, CrossingList& to, int32_t race_start_ms);

// The race's corrections in the model's account, for undo and redo.
struct ListStep {
    engine::CorrectionKind kind = engine::CorrectionKind::remove_last;
    int32_t racer = 0;
    int32_t to_racer = 0;
    int32_t after_start = 0;  // the crossing taken, put or moved
    bool closing = false;
    int32_t finish_ms = 0;
};
struct ListHistory {
    std::vector<ListStep> steps;
    std::size_t done = 0;
};

struct ListFrame {
    int32_t racer_count = 0;
    int32_t race_start_ms = 0;
    bool stopped = false;
    int32_t stop_after_start = 0;
    int32_t now_after_start = 0;
};

using RacerLists = std::array<CrossingList, engine::racer_slots + 1>;

struct ListOutcome {
    engine::CorrectionResult result = engine::CorrectionResult::not_taken;
    int32_t racer = 0, to_racer = 0;  // the racers changed, or those an undo or redo concerns
    int32_t other = 0;
};

// Any correction, undo and redo included, on the lists of a race.
ListOutcome list_correct(RacerLists& lists, ListHistory& history, const engine::Correction& c,
                         const ListFrame& frame);

}  // namespace stress
