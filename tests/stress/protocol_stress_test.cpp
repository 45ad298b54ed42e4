/*
 * Runs a whole simulated race through RaceDriver, then checks the text protocol line by line
 * against the racers' records. Expected lines are rebuilt here from a copy of those records and
 * from places computed out of them. The driver has to finish without problems first, since the
 * comparison relies on a confirmed race with idle workers. Lines are found by searching for a
 * heading and counting fixed offsets from it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>
#include <vector>

#include "crossing_ledger.h"
#include "protocol/protocol_text.h"
#include "race_driver.h"

namespace stress {
namespace {

std::string two_digit(int32_t n) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d", n);
    return text;
}

// The file's five-character time: SS,CC, or " >99 " from 99 999 ms on.
std::string time5(int32_t ms) {
    if (ms >= 99'999) return " >99 ";
    char text[16];
    // Hundredths are cut, not rounded: 83 456 ms gives "83,45".
    std::snprintf(text, sizeof text, "%02d,%02d", ms / 1000, ms / 10 % 100);
    return text;
}

std::size_t line_index(const std::vector<std::string>& lines, const std::string& line) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] == line) return i;
    }
    // A missing line yields the size, so the callers' bound checks fail before anything is
    // indexed.
    return lines.size();
}

class ProtocolOfAStressedRace : public ::testing::TestWithParam<int32_t> {};

TEST_P(ProtocolOfAStressedRace, AgreesWithTheRecordsAndThePlaces) {
    StressConfig config;
    config.min_lap_ms = GetParam();
    // Without the environment variable each minimum lap gets its own seed, 20240611 or 20245611;
    // with it, both runs share one.
    config.seed = stress_seed(20'240'611u + static_cast<uint32_t>(config.min_lap_ms));
    std::cout << "[   seed   ] " << config.seed << " (ECOBOARD_STRESS_SEED replays it)\n";
    RecordProperty("seed", std::to_string(config.seed));

    RaceDriver driver(config);
    driver.run();
    ASSERT_EQ(driver.problem_count(), 0) << problem_report(driver);

    const std::vector<std::string> lines =
        protocol::protocol_lines(protocol::protocol_snapshot(driver.race()));
    RacerTable records;
    {
        // The workers live as long as the driver, so the table is copied under its lock.
        std::lock_guard lock(driver.race().racers_lock);
        records = driver.race().racers;
    }
    const int32_t n = RaceDriver::racers;
    const PlaceTable places = confirmed_places(records, n);

    const std::size_t table = line_index(lines, "Номер  Место  Кругов  Секунд");
    ASSERT_LT(table + 2 * n, lines.size()) << "no summary table";
    for (int32_t k = 1; k <= n; ++k) {
        const engine::TRacer& r = records[k];
        SCOPED_TRACE("racer " + std::to_string(k));
        // Slot 0 of the shown texts is the fastest racer, so places start at index 1.
        EXPECT_EQ(driver.shown_places()[k], two_digit(places[k])) << "place shown last";
        EXPECT_EQ(lines[table + 2 * k], " " + two_digit(k) + "     " + two_digit(places[k]) +
                                            "      " + std::to_string(r.laps) + "      " +
                                            time5(r.finish_ms));

        const std::size_t section = line_index(lines, "Номер гонщика: " + std::to_string(k));
        // An exact multiple of ten adds an all-blank row: 10 laps take 2 rows, 0 laps take 1.
        const std::size_t rows = static_cast<std::size_t>(r.laps / 10 + 1);
        // This bound is the last line read below, after_grid + 3.
        ASSERT_LT(section + 2 + 2 * rows + 5, lines.size()) << "no section";
        for (std::size_t row = 0; row < rows; ++row) {
            std::string cells = "|";
            for (int32_t c = 1; c <= 10; ++c) {
                const int32_t lap = static_cast<int32_t>(row) * 10 + c;
                cells += (lap <= r.laps ? time5(r.lap_ms[lap]) : "     ") + "|";
            }
            EXPECT_EQ(lines[section + 3 + 2 * row], cells) << "lap grid row " << row + 1;
        }
        const std::size_t after_grid = section + 2 + 2 * rows + 2;
        EXPECT_EQ(lines[after_grid], "Место в гонке: " + two_digit(places[k]));
        EXPECT_EQ(lines[after_grid + 1], "Количество кругов: " + std::to_string(r.laps));
        EXPECT_EQ(lines[after_grid + 2],
                  "Суммарное время на финише: " + time5(r.finish_ms) + " сек. ");
        EXPECT_EQ(lines[after_grid + 3],
                  "Лучшее время: " + time5(r.best_lap_ms) +
                      " сек.  показано на круге: " + std::to_string(r.best_lap_no));
    }
}

INSTANTIATE_TEST_SUITE_P(MinimumLap, ProtocolOfAStressedRace, ::testing::Values(0, 5'000),
                         [](const ::testing::TestParamInfo<int32_t>& info) {
                             // Test names allow no punctuation or spaces, hence names like
                             // min_lap_5000ms.
                             return "min_lap_" + std::to_string(info.param) + "ms";
                         });

}  // namespace
}  // namespace stress
