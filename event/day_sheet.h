#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/race_data.h"
#include "event/day_book.h"
#include "event/day_races.h"

namespace event {

inline constexpr int32_t heat_slots = 8;

// One competitor's heat on the sheet.
struct HeatCell {
    bool raced = false;
    int32_t laps = 0;  // as confirmed, before penalties
    int32_t centiseconds = 0;
    bool counted = false;
    std::vector<Penalty> penalties;
    std::string journal_name;
    int32_t boat = 0;
};

struct SheetRow {
    int32_t place = 0;
    std::string name;  // the entry's, or "Гонщик N, Группа G"
    bool named = false;
    std::string club, start_number;
    std::string group_token;
    int32_t number = 0;                            // the entry's number, or the boat's
    std::array<HeatCell, heat_slots + 1> heats{};  // [1..8]
    int32_t penalty_laps = 0;
    int32_t total_laps = 0;
    int64_t total_centiseconds = 0;
};

struct Ranking {
    bool final = false;
    std::vector<int32_t> heats;  // the heat numbers raced, ascending
    std::vector<SheetRow> rows;  // ranked
};

struct ClassSheet {
    std::string class_token;
    Ranking final_ranking;  // empty when no final was raced
    Ranking qualifying;
};

enum class RaceUse { counted, replaced, left_out };
struct DayRaceLine {
    std::string journal_name;
    engine::RaceSettings settings;
    RaceUse use = RaceUse::counted;
};

struct DaySheet {
    Day day;
    int32_t best_of = default_best_of;
    std::vector<ClassSheet> classes;  // in the board's order of classes
    std::vector<DayRaceLine> races;   // the day's confirmed races, in the order they were armed
    std::vector<RaceNote> notes;
};

// The days the races were armed on, the latest first.
std::vector<Day> race_days(const std::vector<ConfirmedRace>& races);

// The day's standings: a heat confirmed again counts once (the later), a race left out not at
// all; each boat of a heat is the competitor the entries and overrides give, penalties come off
// its heat, and each class's final is ranked apart from its groups.
DaySheet day_sheet(const Day& day, const std::vector<ConfirmedRace>& races,
                   const std::vector<RaceNote>& notes, const DayBook& book);

// "1:05.43"-free seconds with a point: 6543 cs gives "65.43".
std::string centiseconds_text(int64_t centiseconds);

// The name of the competitor on a boat of a race (the armed one, say), or empty when none of
// the entries matches: for anything that calls racers by name.
std::string entry_name(const DayBook& book, const engine::RaceSettings& race, int32_t boat);

}  // namespace event
