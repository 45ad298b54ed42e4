// A season of 12 race days, each of 8 groups x 12 boats x 8 heats of the expert class (768
// journals): its ranking from the journals and stores, and that and its sheets written, beside
// the journals read alone.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "event/day_races.h"
#include "event/day_store.h"
#include "season/season_days.h"
#include "season/season_sheet.h"
#include "tests/event/race_journals.h"

namespace {

// Builds a season on disk and times three growing pieces of work on it: reading the journals,
// reading and ranking, and reading, ranking and writing the sheets. SeasonFolder writes the
// journals and stores each day's entries, and season_folder shares one such folder among the
// benchmarks. These counts drive both the building and the checks on the results, so a change here
// carries through to both.
constexpr int days = 12, groups = 8, heats = 8, boats = 12;

struct SeasonFolder {
    std::filesystem::path folder;
    SeasonFolder() {
        // The name is fixed, so what an interrupted run left behind is removed before building.
        folder = std::filesystem::temp_directory_path() / "bench_season";
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        event::DayStore::Opened store = event::DayStore::open(folder);
        for (int d = 0; d < days; ++d) {
            // Two days a month, from 5 and 19 April (d = 0 and 1) to 19 September (d = 11), so no
            // date repeats.
            const int month = 4 + d / 2, day = 5 + 14 * (d % 2);
            std::vector<event::Entry> entries;
            for (int g = 1; g <= groups; ++g) {
                for (int k = 1; k <= boats; ++k) {
                    // The same people every day, in other groups on other days.
                    const int person = ((g - 1) * boats + k - 1 + d * 5) % (groups * boats);
                    // The shift by 5 modulo 96 only rotates the people, so each enters once a day:
                    // person 0 is boat 1 of group 1 on the first day and boat 8 of group 8 on the
                    // second.
                    entries.push_back({"Eco-expert", "Group" + std::to_string(g), k,
                                       "Участник " + std::to_string(person), "Клуб", ""});
                }
                for (int h = 1; h <= heats; ++h) {
                    // The heat sets the hour and the group the minute, from 10:06 to 17:48, so no
                    // two races of a day start together.
                    const engine::RaceSettings s = event::testing::race_settings(
                        "Eco-expert", "Group" + std::to_string(g), "Race" + std::to_string(h),
                        boats, {2026, month, day, 9 + h, g * 6, 0});
                    std::vector<event::testing::Boat> run;
                    // As 7 and 12 share no factor, the first values of the twelve boats in a race
                    // are 20 to 31, each used once.
                    for (int k = 1; k <= boats; ++k)
                        run.push_back({20 + (k * 7 + g + h + d) % 12, 1000 + k * 537});
                    const std::string name = "Eco-expert Race" + std::to_string(h) + " Group" +
                                             std::to_string(g) + " " +
                                             event::day_text({2026, month, day}) + ".journal";
                    // The stream is a temporary, so the file is closed at the end of the
                    // statement. The last argument differs for each race: 9,000 for the first,
                    // 11,072,000 for the last.
                    std::ofstream(folder / name, std::ios::binary)
                        << event::testing::confirmed_journal(
                               s, run, int64_t{1'000} * (d * 1000 + g * heats + h));
                }
            }
            store.store->replace_entries({2026, month, day}, entries);
        }
    }
    ~SeasonFolder() { std::filesystem::remove_all(folder); }
};

SeasonFolder& season_folder() {
    // Built on the first call, so any one benchmark can run alone; the folder is deleted when the
    // program exits normally.
    static SeasonFolder f;
    return f;
}

void BM_SeasonJournalsRead(benchmark::State& state) {
    for (auto _ : state) {
        const event::FolderRaces races = event::read_folder_races(season_folder().folder);
        // 12 x 8 x 8 = 768 races are expected.
        if (races.races.size() != days * groups * heats) state.SkipWithError("races missing");
        benchmark::DoNotOptimize(races.races.data());
    }
}
BENCHMARK(BM_SeasonJournalsRead)->Unit(benchmark::kMillisecond);

void BM_SeasonRanking(benchmark::State& state) {
    for (auto _ : state) {
        const event::FolderRaces races = event::read_folder_races(season_folder().folder);
        const season::SeasonStandings st =
            season::folder_season(season_folder().folder, nullptr, 2026, races);
        // All entries are of one class, and the same 96 people come every day, hence one table of
        // 96 rows.
        if (st.classes.size() != 1 || st.classes[0].rows.size() != groups * boats)
            state.SkipWithError("season incomplete");
        benchmark::DoNotOptimize(st.classes.data());
    }
}
BENCHMARK(BM_SeasonRanking)->Unit(benchmark::kMillisecond);

void BM_SeasonRankingAndSheets(benchmark::State& state) {
    // Inside the season folder, so the sheets are removed along with it.
    const std::filesystem::path out = season_folder().folder / "sheets";
    std::filesystem::create_directories(out);
    for (auto _ : state) {
        const event::FolderRaces races = event::read_folder_races(season_folder().folder);
        const season::SeasonStandings st =
            season::folder_season(season_folder().folder, nullptr, 2026, races);
        // An empty result means that the sheets were written.
        if (!season::write_season_sheets(out, st).empty()) state.SkipWithError("not written");
    }
}
BENCHMARK(BM_SeasonRankingAndSheets)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
