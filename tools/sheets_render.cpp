/*
 * Rebuilds the sheets of a protocols folder into a scratch folder, working from its journals and
 * stores. It first gathers the faults of all sources and stops before rendering if there are any;
 * then it writes the files of each race, of each day and of each season. The protocols folder
 * itself is only a source here: the output goes to scratch, and the caller compares or copies it.
 * Problems travel as lines of text in the result's faults, and the names of the finished files are
 * read back from scratch at the end.
 */
#include "tools/sheets_render.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <system_error>

#include "event/day_races.h"
#include "event/day_sheet.h"
#include "event/day_store.h"
#include "event/sheet_files.h"
#include "journal/journal_reader.h"
#include "journal/journal_replay.h"
#include "protocol/protocol_text.h"
#include "results/results_csv.h"
#include "results/results_page.h"
#include "results/results_xlsx.h"
#include "season/season_days.h"
#include "season/season_sheet.h"
#include "season/season_store.h"

namespace tools {
namespace {

using event::path_utf8;
using event::utf8_path;

// A file that cannot be opened gives an empty string, with no separate sign of the failure.
std::string read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream is closed before its state is tested, because buffered bytes may reach the disk only
// then and a full disk would show up no earlier.
bool put(const std::filesystem::path& path, const char* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data, static_cast<std::streamsize>(size));
    out.close();
    return static_cast<bool>(out);
}

// A protocol's name as a journal gives it: a plain file name of the folder.
bool plain_protocol_name(const std::string& name) {
    // More than 4 characters means that something stands before ".txt", so the stem cut from it
    // later is not empty. A separator would let the name lead out of the folder: "a/b.txt" is
    // refused.
    return name.size() > 4 && name.ends_with(".txt") &&
           name.find_first_of("/\\") == std::string::npos && name != ".." && name.front() != '.';
}

// The race as the confirmation saw it, replayed from its journal.
std::unique_ptr<engine::RaceData> replayed_race(const std::filesystem::path& journal) {
    const std::string bytes = read_bytes(journal);
    const journal::JournalRead read = journal::read_journal(bytes);
    const journal::Replay replayed = journal::replay(read.records);
    const journal::RaceImage& image = replayed.image;
    // The page and tables follow only a protocol written in full, as at the confirmation.
    if (image.phase != journal::Phase::confirmed || image.protocol_outcome != "written") {
        return nullptr;
    }
    // The image belongs to replayed, which ends with this function, so its parts are copied into a
    // race that the caller owns.
    auto race = std::make_unique<engine::RaceData>();
    race->settings = image.settings;
    race->racer_count.store(image.settings.racer_count);
    race->race_start_ms.store(image.start_ms);
    race->racers = image.racers;
    race->interruptions = image.interruptions;
    race->race_state.store(engine::RaceState::race_finished_confirmed);
    return race;
}

}  // namespace

// Scratch must exist and be empty: whatever lies in it at the end is reported as rendered. The
// names count only when faults is empty, since a fault found during rendering leaves a partial
// set.
Rendered render_sheets(const std::filesystem::path& folder, const std::filesystem::path& scratch) {
    Rendered out;
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        out.faults.push_back("Папка не найдена: " + path_utf8(folder));
        return out;
    }
    // From here to the check below faults are collected without stopping, so one run reports
    // everything wrong with the sources.
    const event::FolderRaces races = event::read_folder_races(folder);
    for (const event::RaceNote& n : races.notes) {
        out.faults.push_back("Журнал " + n.journal_name + ": " + n.text);
    }
    if (std::string f = season::day_store_fault(folder); !f.empty()) out.faults.push_back(f);
    if (std::string f = season::SeasonStore::check(folder); !f.empty()) out.faults.push_back(f);
    for (const event::ConfirmedRace& r : races.races) {
        // An empty name is no fault: such a race has no protocol and is skipped when the pages are
        // made.
        if (!r.protocol_file_name.empty() && !plain_protocol_name(r.protocol_file_name)) {
            out.faults.push_back("Журнал " + r.journal_name + ": имя протокола не из этой папки");
        }
    }
    if (!out.faults.empty()) return out;

    std::unique_ptr<event::DayStore> day_store;
    // A folder without a day store is normal; its days then get an empty book.
    if (std::filesystem::exists(folder / utf8_path(event::store_file_name), error)) {
        event::DayStore::Opened opened = event::DayStore::open(folder);
        // A note counts as a fault even when a store was opened along with it.
        if (!opened.note.empty() || !opened.store) {
            out.faults.push_back(opened.note);
            return out;
        }
        day_store = std::move(opened.store);
    }
    // Holds day_store by reference, so it can be used only within this function.
    const auto book_of = [&day_store](const event::Day& day) {
        return day_store ? day_store->load(day) : event::DayBook{};
    };
    const auto failed = [&out](const std::string& name) {
        out.faults.push_back("Не удалось собрать " + name);
    };

    // Each race's page and tables beside its protocol, with the names of its day's entries.
    for (const event::ConfirmedRace& r : races.races) {
        if (r.protocol_file_name.empty()) continue;
        const std::unique_ptr<engine::RaceData> race =
            replayed_race(folder / utf8_path(r.journal_name));
        // Null means that the race was not confirmed or its protocol not written in full. That is
        // no fault: the race simply gets no page or tables.
        if (!race) continue;
        const event::DayBook book = book_of(event::day_of(r.settings.event_datetime));
        results::RacerNames names;
        // The count comes from a journal. The clamp keeps k between 1 and racer_slots, and a
        // negative count becomes 0 and gives no names.
        const int32_t count = std::clamp(r.settings.racer_count, 0, engine::racer_slots);
        for (int32_t k = 1; k <= count; ++k) names[k] = event::entry_name(book, r.settings, k);
        const protocol::ProtocolInput input = protocol::protocol_snapshot(*race);
        // Cuts ".txt": "a.txt" has 5 characters, so the first 1 is kept. The name check above
        // ensures there are more than 4.
        const std::string stem = r.protocol_file_name.substr(0, r.protocol_file_name.size() - 4);
        const QByteArray page = results::results_page(input, names);
        const std::string csv = results::results_csv(input, names);
        const QByteArray xlsx = results::results_xlsx(input);
        // An empty workbook means it could not be made. The chain stops at the first failure, so
        // the race's remaining files are not written, but the loop goes on to the next race.
        if (xlsx.isEmpty() ||
            !put(scratch / utf8_path(stem + ".html"), page.constData(), page.size()) ||
            !put(scratch / utf8_path(stem + ".csv"), csv.data(), csv.size()) ||
            !put(scratch / utf8_path(stem + ".xlsx"), xlsx.constData(), xlsx.size())) {
            failed(r.journal_name);
        }
    }
    // Each day's sheets.
    for (const event::Day& day : event::race_days(races.races)) {
        const event::DaySheet sheet = event::day_sheet(day, races.races, races.notes, book_of(day));
        for (const std::string& f : event::write_day_sheet(scratch, sheet)) out.faults.push_back(f);
    }
    // Each season's: the years of the races and those the official set up.
    season::SeasonStore::Opened seasons = season::SeasonStore::open(folder, false);
    // The set drops repeats and sorts: races of 2026 and a store with 2025 and 2026 give 2025,
    // 2026, each rendered once.
    std::set<int32_t> years;
    for (int32_t y : season::season_years(races.races)) years.insert(y);
    if (seasons.store) {
        for (int32_t y : seasons.store->years()) years.insert(y);
    }
    for (int32_t year : years) {
        std::vector<std::string> notes;
        // Without a season store the pointer passed is null, and the years come from the races
        // alone.
        const season::SeasonStandings standings =
            season::folder_season(folder, seasons.store.get(), year, races, &notes);
        // Notes on a season count as faults here, so the caller writes nothing in that case.
        for (const std::string& n : notes) out.faults.push_back(n);
        for (const std::string& f : season::write_season_sheets(scratch, standings)) {
            out.faults.push_back(f);
        }
    }
    for (const auto& item : std::filesystem::directory_iterator(scratch, error)) {
        out.names.push_back(path_utf8(item.path().filename()));
    }
    // Directory iteration has no defined order; sorting makes the caller's output the same from
    // run to run.
    std::sort(out.names.begin(), out.names.end());
    return out;
}

}  // namespace tools
