#include "event/day_races.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <system_error>

#include "journal/journal_reader.h"
#include "journal/journal_replay.h"

namespace event {
namespace {

// A journal far larger than any race writes is no journal of ours.
constexpr std::uintmax_t largest_journal = 64u << 20;

std::string read_fault(const journal::JournalRead& read) {
    switch (read.status) {
        case journal::ReadStatus::whole:
            return {};
        case journal::ReadStatus::torn_tail:
            return "журнал оборван (запись прервана)";
        case journal::ReadStatus::bad_line:
            return "журнал повреждён в строке " + std::to_string(read.bad_line);
        case journal::ReadStatus::empty:
        case journal::ReadStatus::not_journal:
            return "файл не является журналом гонки";
        case journal::ReadStatus::other_version:
            return "журнал другой версии программы";
    }
    return "журнал не читается";
}

}  // namespace

Day day_of(const platform::LocalDateTime& at) {
    return {at.year, at.month, at.day};
}

std::string day_text(const Day& day) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d-%02d-%04d", day.day % 100, day.month % 100,
                  day.year % 10000);
    return text;
}

JournalVerdict judge_journal(std::string journal_name, std::string_view bytes) {
    JournalVerdict verdict;
    const journal::JournalRead read = journal::read_journal(bytes);
    // A journal just made at the arming holds no race yet.
    if (read.status == journal::ReadStatus::empty) return verdict;
    const std::string fault = read_fault(read);
    if (!fault.empty()) {
        verdict.note = RaceNote{journal_name, "Заезд не учтён: " + fault};
        return verdict;
    }
    const journal::Replay replay = journal::replay(read.records);
    if (replay.fault != journal::ReplayFault::none) {
        verdict.note = RaceNote{journal_name, "Заезд не учтён: журнал повреждён в строке " +
                                                  std::to_string(replay.applied + 2)};
        return verdict;
    }
    const journal::RaceImage& image = replay.image;
    if (image.phase != journal::Phase::confirmed) return verdict;
    ConfirmedRace race;
    race.journal_name = std::move(journal_name);
    race.settings = image.settings;
    race.armed_wall_ms = image.armed_wall_ms;
    race.confirmed_wall_ms = image.last_wall_ms;
    race.protocol_file_name = image.protocol_file_name;
    const int32_t count = std::clamp(image.settings.racer_count, 0, engine::racer_slots);
    for (int32_t k = 1; k <= count; ++k) {
        race.boats[k] = {image.racers[k].laps, image.racers[k].finish_ms};
    }
    verdict.race = std::move(race);
    return verdict;
}

std::filesystem::path utf8_path(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string path_utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

FolderRaces read_folder_races(const std::filesystem::path& folder) {
    FolderRaces out;
    std::error_code error;
    std::vector<std::filesystem::path> journals;
    for (const auto& item : std::filesystem::directory_iterator(folder, error)) {
        if (item.path().extension() == ".journal" && item.is_regular_file(error)) {
            journals.push_back(item.path());
        }
    }
    std::sort(journals.begin(), journals.end());
    for (const std::filesystem::path& path : journals) {
        const std::string name = path_utf8(path.filename());
        if (std::filesystem::file_size(path, error) > largest_journal || error) {
            out.notes.push_back({name, "Заезд не учтён: файл журнала не читается"});
            continue;
        }
        std::ifstream file(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)),
                                std::istreambuf_iterator<char>());
        if (file.bad()) {
            out.notes.push_back({name, "Заезд не учтён: файл журнала не читается"});
            continue;
        }
        JournalVerdict verdict = judge_journal(name, bytes);
        if (verdict.race) out.races.push_back(std::move(*verdict.race));
        if (verdict.note) out.notes.push_back(std::move(*verdict.note));
    }
    return out;
}

}  // namespace event
