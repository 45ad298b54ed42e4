/*
 * Runs races against a JournalWriter that works in a real temporary folder, then reads the files
 * back and compares them with the race data in memory. Events go from the engine through
 * race.event_sink to the writer, which handles them on a worker of its own, so a test calls
 * written() before it looks at a file. Reports of a failed journal come back through the queue
 * dispatcher `ui`, and the tests that expect one drain it first. Reading back goes through
 * read_journal() for the lines and replay() for the race they tell.
 */
#include "journal/journal_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "journal/journal_reader.h"
#include "journal/journal_replay.h"
#include "journal_race_fixture.h"
#include "tests/support/small_disk.h"
#include "tests/support/utf8_files.h"

namespace journal {
namespace {

using engine::testing::CloseOnExit;
using engine::testing::ten_oclock;
using test_support::from_utf8;
using test_support::slurp;
using test_support::utf8;
using testing::test_settings;
namespace fs = std::filesystem;

constexpr int32_t s = 1'000;

class JournalWriterTest : public engine::testing::RaceTest {
  protected:
    fs::path folder;
    // Declared before `writer`, so it is destroyed after the writer that hands messages to it.
    platform::QueueDispatcher ui;
    // A plain int: the failure hook raises it while the test drains `ui`, so no lock is needed.
    int failures = 0;
    std::unique_ptr<JournalWriter> writer;
    engine::testing::InlineDispatcher worker_ui;
    engine::TUpdate_Thread lap_worker{race, worker_ui, nullptr};

    void SetUp() override {
        std::random_device rd;
        folder = fs::temp_directory_path() / ("journal-writer-" + std::to_string(rd()));
        fs::create_directories(folder);
        start_writer(folder);
    }
    // The order matters: closing `ui` first keeps a worker that waits in a hand-off from holding
    // up the writer's destruction, and the folder goes last, when the writer is gone. With the
    // error code, a failed removal does not throw.
    void TearDown() override {
        ui.close();
        writer.reset();
        std::error_code ec;
        fs::remove_all(folder, ec);
    }

    // Can be called again after writer.reset(): event_sink is a raw pointer and has to be set to
    // each new writer. The path hook keeps its own copy of `into`, since it is called after this
    // function has returned.
    void start_writer(const fs::path& into) {
        WriterHooks hooks;
        hooks.path_for = [into](const engine::RaceSettings& settings) {
            return utf8(into / (settings.heat_token + ".journal"));
        };
        hooks.on_failure = [this] { ++failures; };
        writer = platform::create_running<JournalWriter>(ui, std::move(hooks), race.event_seq);
        race.event_sink = writer.get();
    }

    // Waits until the writer has handled every event numbered below event_seq, the number the next
    // event will get. Handled does not mean on disk: it also succeeds when the journal could not
    // be made. A failed ASSERT here leaves only this helper, and the test goes on.
    void written() { ASSERT_TRUE(writer->wait_handled(race.event_seq.load(), 20'000)); }

    // The clock is set first because register_pass() is given no moment. The scan then runs the
    // lap worker's step in the test's own thread, so the record is settled on return.
    void lap(int32_t k, int32_t at) {
        clock.set(at);
        engine::register_pass(race, k);
        lap_worker.scan();
    }

    // Racer 1 gets laps of 5 s and 4 s and racer 3 one of 6 s, all above the shortest lap of 2 s.
    // The race stops at 10 s, and racer 3's crossing at 12 s closes it with a finish time of 2 s.
    // Racer 1 stays open and racer 2 never crosses, so the journal holds all three cases.
    void short_race() {
        engine::arm_race(race, test_settings(3, 2 * s));
        engine::reset_records(race);
        start_at(ten_oclock);
        lap(1, ten_oclock + 5 * s);
        lap(3, ten_oclock + 6 * s);
        lap(1, ten_oclock + 9 * s);
        clock.set(ten_oclock + 10 * s);
        engine::stop_race_data(race);
        lap(3, ten_oclock + 12 * s);
    }
};

TEST_F(JournalWriterTest, TheRaceOnDiskIsTheRaceInMemory) {
    short_race();
    written();
    const std::string path = (folder / "Race1.journal").string();
    EXPECT_EQ(writer->current_path(), path);
    const JournalRead read = read_journal(slurp(path));
    EXPECT_EQ(read.status, ReadStatus::whole);
    const Replay r = replay(read.records);
    EXPECT_EQ(r.fault, ReplayFault::none);
    EXPECT_EQ(r.image.phase, Phase::stopped);
    for (int32_t k = 1; k <= 3; ++k) {
        engine::TRacer own = record(k);
        // The replayed records carry no pending mark, so it is cleared before comparing.
        own.pending = false;
        EXPECT_EQ(r.image.racers[k], own) << "racer " << k;
    }
    EXPECT_EQ(failures, 0);
}

TEST_F(JournalWriterTest, RecordsGoInTheirOrderWhateverOrderTheyArriveIn) {
    engine::arm_race(race, test_settings(2, 0, 300 * s));
    const uint32_t first = race.event_seq.load();
    // Takes three numbers by hand, as the events below go straight to the writer; written() then
    // waits for all three.
    race.event_seq.store(first + 3);
    engine::RaceEvent start{engine::RaceEventKind::start, first, 0, 0, ten_oclock, 0, 0};
    engine::RaceEvent lap1{engine::RaceEventKind::lap, first + 1, 1, 1,
                           ten_oclock + 5 * s,         5 * s,     0};
    engine::RaceEvent lap2{engine::RaceEventKind::lap, first + 2, 1, 2,
                           ten_oclock + 9 * s,         4 * s,     0};
    writer->post(lap2);
    writer->post(lap1);
    EXPECT_FALSE(writer->wait_handled(first + 1, 50)) << "waits for the start";
    writer->post(start);
    written();
    const JournalRead read = read_journal(slurp(writer->current_path()));
    // The arm record comes first, then the start and the two laps.
    ASSERT_EQ(read.records.size(), 4u);
    EXPECT_EQ(read.records[1].kind, RecordKind::start);
    EXPECT_EQ(read.records[2].lap, 1);
    EXPECT_EQ(read.records[3].lap, 2);
    EXPECT_EQ(replay(read.records).fault, ReplayFault::none);
}

TEST_F(JournalWriterTest, EachRaceHasAJournalOfItsOwnAndNoneIsOverwritten) {
    std::ofstream(folder / "Race1.journal", std::ios::binary) << "an earlier race's\n";
    short_race();
    written();
    EXPECT_EQ(writer->current_path(), (folder / "Race1 (2).journal").string());
    EXPECT_EQ(slurp(folder / "Race1.journal"), "an earlier race's\n");
    // The next race with the same name: a third journal; the second stays as it was.
    const std::string second = slurp(folder / "Race1 (2).journal");
    // The cancellation belongs to the second race, so it is appended to that journal before the
    // third is begun.
    engine::cancel_race_data(race);
    written();
    const std::string second_done = slurp(folder / "Race1 (2).journal");
    short_race();
    written();
    EXPECT_EQ(writer->current_path(), (folder / "Race1 (3).journal").string());
    EXPECT_EQ(slurp(folder / "Race1 (2).journal"), second_done);
    EXPECT_EQ(second_done.rfind(second, 0), 0u) << "only appended to";
    EXPECT_EQ(replay(read_journal(second_done).records).image.phase, Phase::cancelled);
}

TEST_F(JournalWriterTest, AJournalThatCannotBeWrittenIsReportedOnceAndTheRaceGoesOn) {
    writer.reset();  // nothing failed yet, so it waits in no hand-off
    start_writer(folder / "no such folder");
    short_race();
    // Drained before written(): the worker waits in the hand-off of its message, and until that is
    // taken it handles nothing more.
    ASSERT_TRUE(engine::testing::drain_until(ui, [&] { return failures > 0; }));
    written();
    // Racer 1's first crossing after the stop: its third lap, which closes it.
    lap(1, ten_oclock + 30 * s);
    written();
    // Leaves time for a second, unwanted report to arrive before the count is checked.
    engine::testing::drain_for(ui, std::chrono::milliseconds(50));
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(record(1).laps, 3) << "the race itself lost nothing";
    EXPECT_TRUE(record(1).closed);
    EXPECT_EQ(writer->current_path(), "");
}

TEST_F(JournalWriterTest, AContinuedJournalSetsTheOldOneAsideAndGoesOnInItsPlace) {
    short_race();
    written();
    const std::string path = writer->current_path();
    // The bytes with an unfinished last line, as a crash in mid-write would leave them; `kept`
    // holds only the records before it.
    const std::string old_bytes = slurp(path) + "torn";
    std::ofstream(path, std::ios::binary | std::ios::app) << "torn";
    const std::vector<Record> kept = read_journal(old_bytes).records;
    writer->continue_journal(path, path + ".restored", kept);
    Record resume;
    resume.kind = RecordKind::resume;
    resume.moment_ms = ten_oclock + 20 * s;
    writer->post_record(resume);
    written();
    EXPECT_EQ(slurp(path + ".restored"), old_bytes) << "kept as it was";
    const JournalRead read = read_journal(slurp(path));
    EXPECT_EQ(read.status, ReadStatus::whole);
    ASSERT_EQ(read.records.size(), kept.size() + 1);
    EXPECT_TRUE(std::equal(kept.begin(), kept.end(), read.records.begin()));
    EXPECT_EQ(read.records.back().kind, RecordKind::resume);
}

// The protocols' folder has a Cyrillic name, which on Windows only the wide API keeps.
TEST_F(JournalWriterTest, AJournalInACyrillicFolderIsWrittenReadBackAndSetAsideThere) {
    const fs::path into = folder / fs::path(u8"Протоколы гонок");
    fs::create_directories(into);
    writer.reset();
    start_writer(into);
    short_race();
    written();
    const std::string path = writer->current_path();
    EXPECT_EQ(path, utf8(into / "Race1.journal"));
    // The writer's paths are UTF-8 strings; a path built straight from such a string would be read
    // in the ANSI code page on Windows.
    const std::string bytes = slurp(from_utf8(path));
    const JournalRead read = read_journal(bytes);
    EXPECT_EQ(read.status, ReadStatus::whole);
    EXPECT_EQ(replay(read.records).image.phase, Phase::stopped);

    writer->continue_journal(path, path + ".restored", read.records);
    Record resume;
    resume.kind = RecordKind::resume;
    resume.moment_ms = ten_oclock + 20 * s;
    writer->post_record(resume);
    written();
    EXPECT_EQ(writer->current_path(), path);
    EXPECT_EQ(slurp(from_utf8(path + ".restored")), bytes);
    const JournalRead continued = read_journal(slurp(from_utf8(path)));
    EXPECT_EQ(continued.status, ReadStatus::whole);
    EXPECT_EQ(continued.records.size(), read.records.size() + 1);
    EXPECT_EQ(failures, 0);
}

// A disk that stalls so long that the queue overflows gives that journal up; the next race
// armed gets a whole journal of its own again.
TEST_F(JournalWriterTest, AfterTheQueueOverflowedTheNextRaceHasAJournalAgain) {
    writer.reset();
    fs::path into = folder / "no such folder";
    WriterHooks hooks;
    // Holds `into` by reference, so that the test can send the next race to another folder without
    // a new writer.
    hooks.path_for = [&into](const engine::RaceSettings& settings) {
        return (into / (settings.heat_token + ".journal")).string();
    };
    hooks.on_failure = [this] { ++failures; };
    writer = platform::create_running<JournalWriter>(ui, std::move(hooks), race.event_seq);
    race.event_sink = writer.get();

    // The first journal cannot be made, and its worker waits in the hand-off of the message,
    // as on a disk that does not answer, while more records come than the queue holds.
    engine::arm_race(race, test_settings(3, 0));
    // The worker must already be stuck in the hand-off, or it would empty the queue while the loop
    // fills it.
    ASSERT_TRUE(ui.wait_for_request(20'000));
    // Runs capacity + 1 times, one record more than fits. Each takes its number from event_seq, so
    // the written() below also shows that records lost to the overflow count as handled.
    for (uint32_t n = 0; n <= JournalWriter::capacity; ++n) {
        engine::RaceEvent event{
            engine::RaceEventKind::lap, race.event_seq.fetch_add(1), 1, 1, ten_oclock, 1, 0};
        writer->post(event);
    }
    ui.drain();
    written();

    // Changed only after written(), when the writer has no earlier record left to handle.
    into = folder;
    short_race();
    written();
    engine::testing::drain_for(ui, std::chrono::milliseconds(50));
    EXPECT_EQ(failures, 1) << "the first journal was reported, the second is written";
    ASSERT_EQ(writer->current_path(), (folder / "Race1.journal").string());
    const JournalRead read = read_journal(slurp(writer->current_path()));
    EXPECT_EQ(read.status, ReadStatus::whole);
    const Replay r = replay(read.records);
    EXPECT_EQ(r.fault, ReplayFault::none);
    EXPECT_EQ(r.image.phase, Phase::stopped);
    for (int32_t k = 1; k <= 3; ++k) {
        engine::TRacer own = record(k);
        own.pending = false;
        EXPECT_EQ(r.image.racers[k], own) << "racer " << k;
    }
}

#ifdef __linux__
// The disk fills in the middle of a race: the journal is reported once, the race loses nothing,
// and what reached the disk reads back as a journal of the race up to where the disk ended.
TEST_F(JournalWriterTest, ADiskThatFillsDuringTheRaceIsReportedOnceAndTheRaceGoesOn) {
    const test_support::SmallDisk disk((folder / "disk").string(), 64);
    if (!disk.mounted()) GTEST_SKIP() << "no small disk to fill: " << disk.why();
    writer.reset();
    start_writer(folder / "disk");
    // With a shortest lap of 0, each crossing one second apart counts: one lap before the disk is
    // full and 300 after it make the 301 checked below.
    engine::arm_race(race, test_settings(3, 0));
    engine::reset_records(race);
    start_at(ten_oclock);
    lap(1, ten_oclock + 1 * s);
    // Brings the first lap to the file while there is still room, which is why at least one lap
    // must be read back.
    written();
    const std::string path = writer->current_path();
    ASSERT_FALSE(path.empty());
    disk.fill();

    // A page of the file's last block may still take a few records; 300 laps need several.
    for (int32_t n = 2; n <= 301; ++n) lap(1 + n % 3, ten_oclock + n * s);
    ASSERT_TRUE(engine::testing::drain_until(ui, [&] { return failures > 0; }));
    written();
    engine::testing::drain_for(ui, std::chrono::milliseconds(50));
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(record(1).laps + record(2).laps + record(3).laps, 301) << "the race lost nothing";
    EXPECT_EQ(writer->current_path(), path) << "still the race's journal, no longer written";

    std::error_code ec;
    fs::remove(folder / "disk" / "filler", ec);
    const JournalRead read = read_journal(slurp(path));
    // The last line may be cut off where the space ended, so the status need not be whole, but no
    // line before it may be damaged.
    EXPECT_NE(read.status, ReadStatus::bad_line);
    const Replay r = replay(read.records);
    EXPECT_EQ(r.fault, ReplayFault::none);
    // The race was never stopped, so what was kept ends in a running race.
    EXPECT_EQ(r.image.phase, Phase::running);
    const int32_t kept = r.image.racers[1].laps + r.image.racers[2].laps + r.image.racers[3].laps;
    EXPECT_GE(kept, 1);
    EXPECT_LT(kept, 301) << "the disk was full";
}
#endif

}  // namespace
}  // namespace journal
