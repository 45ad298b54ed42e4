// The merge of a 12-boat, 120-lap race counted by three stations (the keyboard and two judges),
// each missing a crossing now and then, double-tapping now and then, a few hundred milliseconds
// apart: every boat's crossings merged from scratch, as a late report makes the program do.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "stations/merge.h"

namespace {

constexpr int boats = 12, laps = 120, station_count = 3;

std::vector<std::vector<stations::StationReport>> race_reports() {
    std::mt19937 random(5);
    std::uniform_int_distribution<int> lag(0, 400);
    std::uniform_int_distribution<int> chance(0, 99);
    std::vector<std::vector<stations::StationReport>> per_boat(boats);
    for (int b = 0; b < boats; ++b) {
        std::vector<uint64_t> sequence(station_count, 1);
        for (int lap = 1; lap <= laps; ++lap) {
            const int64_t moment = static_cast<int64_t>(lap) * 25000 + b * 700;
            for (int s = 0; s < station_count; ++s) {
                if (chance(random) < 3) continue;  // missed
                const int taps = chance(random) < 2 ? 2 : 1;
                for (int t = 0; t < taps; ++t) {
                    per_boat[static_cast<std::size_t>(b)].push_back(
                        {s, b + 1, moment + lag(random) + t * 150, 15,
                         sequence[static_cast<std::size_t>(s)]++});
                }
            }
        }
    }
    return per_boat;
}

void BM_MergeRace(benchmark::State& state) {
    const auto per_boat = race_reports();
    const std::vector<int32_t> watching{0, 1, 2};
    const auto rule =
        state.range(0) == 0 ? stations::MergeRule::any : stations::MergeRule::majority;
    std::size_t crossings = 0;
    for (auto _ : state) {
        crossings = 0;
        for (const auto& reports : per_boat) {
            auto merged = stations::merge_boat(reports, watching, 1500, rule);
            crossings += merged.size();
            benchmark::DoNotOptimize(merged);
        }
    }
    state.counters["crossings"] = static_cast<double>(crossings);
    state.counters["per_crossing"] = benchmark::Counter(
        static_cast<double>(crossings),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MergeRace)->Arg(0)->Arg(1)->ArgName("majority")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
