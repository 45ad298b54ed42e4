/*
 * Runs seeded races with a real journal writer attached, then reads the file back and replays it,
 * expecting the racer records the race ended with. The stages of a round have a fixed order: run
 * the driver, wait until the writer has handled the race's events, shut the writer down, and only
 * then read the file. In even rounds, where every_correction is off, the records read are also
 * written out as version 1 and replayed once more.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "journal/journal_reader.h"
#include "journal/journal_replay.h"
#include "journal/journal_writer.h"
#include "race_driver.h"

namespace stress {
namespace {

namespace fs = std::filesystem;

// Stressed races journalled by the real writer: the journal alone gives back
// every racer's record as the race ended with it.
class JournalUnderLoad : public ::testing::TestWithParam<int32_t> {
  protected:
    fs::path folder;

    void SetUp() override {
        std::random_device rd;
        folder = fs::temp_directory_path() / ("journal-stress-" + std::to_string(rd()));
        fs::create_directories(folder);
    }
    void TearDown() override {
        // This overload reports a failed removal through ec instead of throwing, so leftover files
        // do not fail the test.
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
};

TEST_P(JournalUnderLoad, ReplayGivesTheRaceItsOwnRecords) {
    const uint32_t first_seed = stress_seed(20'261'222u + static_cast<uint32_t>(GetParam()));
    const int32_t rounds = stress_rounds(4);
    for (int32_t round = 0; round < rounds && !HasFailure(); ++round) {
        StressConfig config;
        config.min_lap_ms = GetParam();
        config.seed = first_seed + static_cast<uint32_t>(round);
        // Every other race keeps to the corrections a version 1 journal knows, and is read back
        // in that version too.
        config.every_correction = round % 2 == 1;
        SCOPED_TRACE("seed " + std::to_string(config.seed));
        platform::QueueDispatcher writer_ui;
        journal::WriterHooks hooks;
        const fs::path path = folder / ("race-" + std::to_string(round) + ".journal");
        hooks.path_for = [path](const engine::RaceSettings&) { return path.string(); };
        bool failed = false;
        hooks.on_failure = [&failed] { failed = true; };
        // The driver's race numbers its events from 0; this writer adds no records of its own.
        std::atomic<uint32_t> writer_seq{0};
        // If an ASSERT below returns early, the locals go in reverse order: the driver first, then
        // the writer, and after it the counter, hooks and dispatcher it was given.
        auto writer =
            platform::create_running<journal::JournalWriter>(writer_ui, hooks, writer_seq);
        // The config gets a bare pointer while writer keeps ownership, so writer must live until
        // driver.run() has returned.
        config.event_sink = writer.get();

        RaceDriver driver(config);
        driver.run();
        ASSERT_EQ(driver.problem_count(), 0) << problem_report(driver);
        // Without this wait the file could still lack the race's last records.
        ASSERT_TRUE(writer->wait_handled(driver.race().event_seq.load(), 60'000));
        writer_ui.close();
        writer.reset();
        EXPECT_FALSE(failed);

        std::ifstream in(path, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        const journal::JournalRead read = journal::read_journal(bytes.str());
        EXPECT_EQ(read.status, journal::ReadStatus::whole);
        const journal::Replay replayed = journal::replay(read.records);
        EXPECT_EQ(replayed.fault, journal::ReplayFault::none)
            << "after " << replayed.applied << " of " << read.records.size() << " records";
        EXPECT_EQ(replayed.image.phase, journal::Phase::confirmed);
        // Held to the end of the round, because the version 1 comparison below reads the racers as
        // well.
        std::lock_guard lock(driver.race().racers_lock);
        for (int32_t k = 0; k <= engine::racer_slots; ++k) {
            engine::TRacer own = driver.race().racers[k];
            // The flag is cleared on a copy, so a replayed record must have pending false whatever
            // the race left there. Slot 0 and slots without a racer are compared too.
            own.pending = false;
            EXPECT_EQ(replayed.image.racers[k], own) << "racer " << k;
        }
        if (config.every_correction) continue;
        // The same records as the first version wrote them, without line numbers.
        std::string first = journal::header_line(1);
        // Built from the records just read, so only the line format and its reading differ from
        // the replay above.
        for (const journal::Record& r : read.records) first += journal::record_line(r, 1);
        const journal::JournalRead read_first = journal::read_journal(first);
        EXPECT_EQ(read_first.version, 1);
        EXPECT_EQ(read_first.status, journal::ReadStatus::whole);
        const journal::Replay replayed_first = journal::replay(read_first.records);
        EXPECT_EQ(replayed_first.fault, journal::ReplayFault::none);
        EXPECT_EQ(replayed_first.image.phase, journal::Phase::confirmed);
        for (int32_t k = 0; k <= engine::racer_slots; ++k) {
            engine::TRacer own = driver.race().racers[k];
            own.pending = false;
            EXPECT_EQ(replayed_first.image.racers[k], own) << "racer " << k << ", version 1";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(MinimumLap, JournalUnderLoad, ::testing::Values(0, 5'000),
                         [](const ::testing::TestParamInfo<int32_t>& info) {
                             return "min_lap_" + std::to_string(info.param) + "ms";
                         });

}  // namespace
}  // namespace stress
