// A race day of 8 groups x 12 boats x 8 heats of the expert class: its standings recomputed from
// the 64 journals in a folder and its sheet (page, spreadsheet, tables) written, beside the
// journals' bytes read alone and read through the journal's reader and replay.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "event/day_races.h"
#include "event/day_sheet.h"
#include "event/sheet_files.h"
#include "tests/event/race_journals.h"

namespace {

// Builds one set of journals on disk and times four jobs over it. The last three build on each
// other, so the cost of a stage is the difference between neighbours. All of them reach the folder
// and its book through day(), which makes both once for the whole process. Each pass reads the
// files again, so nothing parsed is carried over from the pass before.
constexpr int groups = 8, heats = 8, boats = 12;

struct DayFolder {
    std::filesystem::path folder;
    event::DayBook book;
    DayFolder() {
        folder = std::filesystem::temp_directory_path() / "bench_event_day";
        // An interrupted run leaves its folder behind, so it is emptied before anything is
        // written.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        for (int g = 1; g <= groups; ++g) {
            for (int k = 1; k <= boats; ++k) {
                book.entries.push_back({"Eco-expert", "Group" + std::to_string(g), k,
                                        "Участник " + std::to_string(g) + "-" + std::to_string(k),
                                        "Клуб", ""});
            }
            for (int h = 1; h <= heats; ++h) {
                // Heat h takes hour 9 + h and group g minute g * 6, so starts run from 10:06 to
                // 17:48 and no two races share one.
                const engine::RaceSettings s = event::testing::race_settings(
                    "Eco-expert", "Group" + std::to_string(g), "Race" + std::to_string(h), boats,
                    {2026, 5, 17, 9 + h, g * 6, 0});
                std::vector<event::testing::Boat> run;
                // 7 and 12 have no common factor, so the first figures within a race all differ,
                // from 20 to 31: in group 1, heat 1, boat 1 gets 20 + 9 = 29 and boat 2 gets 20 +
                // 16 % 12 = 24.
                for (int k = 1; k <= boats; ++k)
                    run.push_back({20 + (k * 7 + g + h) % 12, 1000 + k * 537});
                const std::string name = "Eco-expert Race" + std::to_string(h) + " Group" +
                                         std::to_string(g) + " 17-05-2026.journal";
                // The temporary stream closes with this statement, so the journal is complete
                // before the next one. g * heats + h differs for each race, from 9 to 72.
                std::ofstream(folder / name, std::ios::binary)
                    << event::testing::confirmed_journal(s, run, int64_t{1'000} * (g * heats + h));
                book.penalties.push_back({g * heats + h, name, 1 + h % boats, "буй"});
            }
        }
    }
    ~DayFolder() { std::filesystem::remove_all(folder); }
};

// Built on the first call, so any benchmark can run alone under a filter; the folder goes at
// normal exit.
DayFolder& day() {
    static DayFolder d;
    return d;
}

void BM_JournalBytesAlone(benchmark::State& state) {
    std::size_t total = 0;
    for (auto _ : state) {
        // Reset each pass, so the counter shows one pass's bytes, not a sum over iterations.
        total = 0;
        for (const auto& item : std::filesystem::directory_iterator(day().folder)) {
            // The sheet is written into this same folder, and its files must not be counted.
            if (item.path().extension() != ".journal") continue;
            std::ifstream file(item.path(), std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(file)),
                                    std::istreambuf_iterator<char>());
            total += bytes.size();
        }
        benchmark::DoNotOptimize(total);
    }
    state.counters["bytes"] = static_cast<double>(total);
}
BENCHMARK(BM_JournalBytesAlone)->Unit(benchmark::kMillisecond);

void BM_JournalsReadAndReplayed(benchmark::State& state) {
    for (auto _ : state) {
        const event::FolderRaces races = event::read_folder_races(day().folder);
        if (races.races.size() != groups * heats) state.SkipWithError("races missing");
        benchmark::DoNotOptimize(races.races.data());
    }
}
BENCHMARK(BM_JournalsReadAndReplayed)->Unit(benchmark::kMillisecond);

void BM_DayStandingsFromTheJournals(benchmark::State& state) {
    for (auto _ : state) {
        const event::FolderRaces races = event::read_folder_races(day().folder);
        const event::DaySheet sheet =
            event::day_sheet({2026, 5, 17}, races.races, races.notes, day().book);
        benchmark::DoNotOptimize(sheet.classes.data());
    }
}
BENCHMARK(BM_DayStandingsFromTheJournals)->Unit(benchmark::kMillisecond);

void BM_DayStandingsAndSheetWritten(benchmark::State& state) {
    for (auto _ : state) {
        const event::FolderRaces races = event::read_folder_races(day().folder);
        const event::DaySheet sheet =
            event::day_sheet({2026, 5, 17}, races.races, races.notes, day().book);
        // A non-empty result counts as a failed write.
        if (!event::write_day_sheet(day().folder, sheet).empty())
            state.SkipWithError("not written");
    }
}
BENCHMARK(BM_DayStandingsAndSheetWritten)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
