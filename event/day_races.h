#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/race_data.h"

namespace event {

// A calendar day: the day a race was armed on.
struct Day {
    int year = 0, month = 0, day = 0;
    auto operator<=>(const Day&) const = default;
};
Day day_of(const platform::LocalDateTime& at);
// "25-12-2026", as the protocols write dates.
std::string day_text(const Day& day);

// One boat's result in a confirmed race, as its protocol gives it.
struct BoatResult {
    int32_t laps = 0;
    int32_t finish_ms = 0;
};

// A confirmed race of the folder, as its journal tells it.
struct ConfirmedRace {
    std::string journal_name;  // the file's name, UTF-8: the race's key in the store
    engine::RaceSettings settings;
    int64_t armed_wall_ms = 0;
    int64_t confirmed_wall_ms = 0;
    std::array<BoatResult, engine::racer_slots + 1> boats{};  // [1..settings.racer_count]
    std::string protocol_file_name;
};

// A journal that was to be taken and could not be: shown so that nobody misses the race.
struct RaceNote {
    std::string journal_name;
    std::string text;
};

struct JournalVerdict {
    std::optional<ConfirmedRace> race;  // a confirmed race read whole
    std::optional<RaceNote> note;       // a damaged or torn journal
};
// One journal's bytes through the journal's own reader and replay. A race not yet confirmed is
// neither (it may be the one on the board), nor is an empty file; a journal that cannot be read
// whole is a note.
JournalVerdict judge_journal(std::string journal_name, std::string_view bytes);

struct FolderRaces {
    std::vector<ConfirmedRace> races;  // by journal name
    std::vector<RaceNote> notes;
};
// How much of the folder's journals is read at once: no race writes a journal near a file's
// limit, and a folder's day is far below the total.
struct JournalLimits {
    std::uintmax_t file = 64u << 20;
    std::uintmax_t total = 64u << 20;
};
// Every "*.journal" of the folder (a path from UTF-8 text) that is a regular file: the newest
// (by the time last written) first while they fit in the total, each of the rest a note; a
// journal past the file's limit is a note too.
FolderRaces read_folder_races(const std::filesystem::path& folder);
FolderRaces read_folder_races(const std::filesystem::path& folder, const JournalLimits& limits);

std::filesystem::path utf8_path(std::string_view utf8);
std::string path_utf8(const std::filesystem::path& path);

}  // namespace event
