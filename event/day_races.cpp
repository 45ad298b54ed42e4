/*
 * Turns a folder of race journals into confirmed races and notes on the journals that could not be
 * taken. read_folder_races lists the files, shares out the total size among them, and passes the
 * bytes of each one read to judge_journal, which reads, replays and copies out the result. A race
 * still unconfirmed leaves no trace in either list.
 */
#include "event/day_races.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "event/bounded_file.h"
#include "journal/journal_reader.h"
#include "journal/journal_replay.h"

namespace event {
namespace {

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
        // Leaves the switch for the general message below, so a stopped read still counts as a
        // fault.
        case journal::ReadStatus::stopped:  // no stop is asked for here
            break;
    }
    return "журнал не читается";
}

}  // namespace

Day day_of(const platform::LocalDateTime& at) {
    return {at.year, at.month, at.day};
}

std::string day_text(const Day& day) {
    char text[16];
    // The remainders bound the width of each number, so the text fits the 16 characters whatever
    // the fields hold.
    std::snprintf(text, sizeof text, "%02d-%02d-%04d", day.day % 100, day.month % 100,
                  day.year % 10000);
    return text;
}

JournalVerdict judge_journal(std::string journal_name, std::string_view bytes) {
    JournalVerdict verdict;
    const journal::JournalRead read = journal::read_journal(bytes);
    // A journal just made at the arming holds no race yet.
    if (read.status == journal::ReadStatus::empty) return verdict;
    // Replay starts only from records that were read whole; a torn or damaged journal is not used
    // in part.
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
    // The name may be moved only here: the notes above still need it.
    race.journal_name = std::move(journal_name);
    race.settings = image.settings;
    race.armed_wall_ms = image.armed_wall_ms;
    race.confirmed_wall_ms = image.last_wall_ms;
    race.protocol_file_name = image.protocol_file_name;
    // Keeps k inside boats, which has racer_slots + 1 elements with index 0 left unused.
    const int32_t count = std::clamp(image.settings.racer_count, 0, engine::racer_slots);
    for (int32_t k = 1; k <= count; ++k) {
        race.boats[k] = {image.racers[k].laps, image.racers[k].finish_ms};
    }
    verdict.race = std::move(race);
    return verdict;
}

std::filesystem::path utf8_path(std::string_view utf8) {
    // Going through char8_t makes the path decode the bytes as UTF-8; a plain char string would be
    // taken in the system's code page on Windows.
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string path_utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

FolderRaces read_folder_races(const std::filesystem::path& folder) {
    return read_folder_races(folder, JournalLimits{});
}

FolderRaces read_folder_races(const std::filesystem::path& folder, const JournalLimits& limits) {
    struct Found {
        std::filesystem::path path;
        std::uintmax_t size = 0;
        std::filesystem::file_time_type written;
        bool over_total = false;
    };
    FolderRaces out;
    std::error_code error;
    std::vector<Found> journals;
    // A folder that cannot be opened gives an iterator already at its end, so the result is empty.
    for (const auto& item : std::filesystem::directory_iterator(folder, error)) {
        if (item.path().extension() != ".journal" || !item.is_regular_file(error)) continue;
        Found f;
        f.path = item.path();
        f.size = item.file_size(error);
        if (error) f.size = 0;  // read_bounded says why
        f.written = item.last_write_time(error);
        journals.push_back(std::move(f));
    }
    // The newest are the races of the day: they go first into the total.
    std::sort(journals.begin(), journals.end(), [](const Found& a, const Found& b) {
        return a.written != b.written ? a.written > b.written : a.path < b.path;
    });
    std::uintmax_t taken = 0;
    for (Found& f : journals) {
        // Such a file takes nothing from the total; read_bounded refuses it below and gives the
        // reason for its note.
        if (f.size > limits.file) continue;
        // The walk goes on past a file that does not fit. With a total of 64 MB and sizes 40, 30
        // and 20 from newest to oldest, 40 is taken, 30 is marked, and 20 still fits, making 60.
        if (taken + f.size > limits.total) {
            f.over_total = true;
        } else {
            taken += f.size;
        }
    }
    // The order by age served only the total; races and notes come out in path order.
    std::sort(journals.begin(), journals.end(),
              [](const Found& a, const Found& b) { return a.path < b.path; });
    for (const Found& f : journals) {
        const std::string name = path_utf8(f.path.filename());
        if (f.over_total) {
            out.notes.push_back({name, "Заезд не учтён: журналы папки вместе больше " +
                                           megabytes_text(limits.total) +
                                           ", прочитаны более новые"});
            continue;
        }
        const FileRead read = read_bounded(f.path, limits.file);
        if (!read.ok()) {
            out.notes.push_back(
                {name, "Заезд не учтён: файл журнала не читается (" + read.fault + ")"});
            continue;
        }
        JournalVerdict verdict = judge_journal(name, read.bytes);
        if (verdict.race) out.races.push_back(std::move(*verdict.race));
        if (verdict.note) out.notes.push_back(std::move(*verdict.note));
    }
    return out;
}

}  // namespace event
