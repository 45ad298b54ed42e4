// A crossing to its record on stable storage: from register_pass through the real lap worker and
// journal worker to the record's fdatasync, median and 99th percentile; beside it one bare
// fdatasync of one line appended to a file on the same disk, in the same run.
// Usage: bench_journal [FOLDER] [CROSSINGS]  (FOLDER: where the files go, default the current one)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/crossing_input.h"
#include "engine/race_control.h"
#include "engine/update_thread.h"
#include "journal/journal_record.h"
#include "journal/journal_writer.h"
#include "platform/core/clock.h"
#include "platform/core/dispatch.h"
#include "platform/core/durable_file.h"

namespace {

using clock_type = std::chrono::steady_clock;

// Hand-offs run at once on the worker's thread: no UI thread in this measurement.
class InlineDispatcher : public platform::Dispatcher {
  public:
    void invoke_and_wait(const std::function<void()>& method) override { method(); }
};

double us(clock_type::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

void report(const char* what, std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    const double median = samples[samples.size() / 2];
    const double p99 = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
    std::printf("%-48s median %8.1f us   p99 %8.1f us   (%zu samples)\n", what, median, p99,
                samples.size());
}

engine::RaceSettings settings() {
    engine::RaceSettings s;
    s.racer_count = engine::keyed_racers;
    s.race_duration_ms = 3'600'000;
    s.event_datetime = {2026, 12, 22, 10, 0, 0};
    s.class_token = "Eco-expert";
    s.heat_token = "Race1";
    s.group_token = "Group1";
    s.class_text = "Эксперт, 6 мин";
    s.heat_text = "Заезд 1";
    s.group_text = "Группа 1";
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path folder = argc > 1 ? argv[1] : ".";
    const int crossings = argc > 2 ? std::atoi(argv[2]) : 2000;
    const std::filesystem::path journal_path = folder / "bench-journal.journal";
    const std::filesystem::path bare_path = folder / "bench-bare.txt";
    std::filesystem::remove(journal_path);
    std::filesystem::remove(bare_path);

    platform::ManualClock clock(36'000'000);
    InlineDispatcher ui;
    auto race = std::make_unique<engine::RaceData>();
    journal::WriterHooks hooks;
    hooks.path_for = [&](const engine::RaceSettings&) { return journal_path.string(); };
    hooks.on_failure = [] { std::fprintf(stderr, "the journal could not be written\n"); };
    auto writer = platform::create_running<journal::JournalWriter>(ui, hooks, race->event_seq);
    race->event_sink = writer.get();
    auto lap_worker = platform::create_running<engine::TUpdate_Thread>(*race, ui, nullptr);

    engine::arm_race(*race, settings());
    std::vector<double> crossing_us;
    int32_t in_race = 0;
    for (int i = 0; i < crossings; ++i) {
        if (in_race == 0) {
            engine::reset_records(*race);
            engine::start_race_data(*race);
            writer->wait_handled(race->event_seq.load(), 10'000);
        }
        in_race = (in_race + 1) % (engine::keyed_racers * 100);
        clock.advance(1'000);
        const uint32_t target = race->event_seq.load() + 1;  // the lap worker takes the next one
        const auto t0 = clock_type::now();
        engine::register_pass(*race, i % engine::keyed_racers + 1);
        writer->wait_handled(target, 10'000);
        crossing_us.push_back(us(clock_type::now() - t0));
    }
    lap_worker.reset();
    writer.reset();

    // The same kind of line, appended and flushed on its own.
    platform::DurableFile bare;
    if (bare.create_new(bare_path.string()) != platform::DurableFile::Created::ok) return 1;
    journal::Record lap;
    lap.kind = journal::RecordKind::lap;
    lap.wall_ms = 1'766'397'600'000;
    lap.racer = 7;
    lap.lap = 42;
    lap.moment_ms = 36'123'456;
    lap.lap_ms = 12'345;
    const std::string line = journal::record_line(lap);
    std::vector<double> bare_us;
    for (int i = 0; i < crossings; ++i) {
        const auto t0 = clock_type::now();
        if (!bare.append(line)) return 1;
        bare_us.push_back(us(clock_type::now() - t0));
    }
    bare.close();

    std::printf("folder: %s, %zu-byte lines\n", std::filesystem::absolute(folder).c_str(),
                line.size());
    report("crossing to its record on stable storage", crossing_us);
    report("one bare write + fdatasync of one line", bare_us);
    std::filesystem::remove(journal_path);
    std::filesystem::remove(bare_path);
    return 0;
}
