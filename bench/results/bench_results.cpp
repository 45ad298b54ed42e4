// The results of a full race (12 racers x 120 laps): the table, the charts, the
// workbook and the page, and writing the three files beside the protocol, beside
// the floors of the same bytes in one plain write each and through save files.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QFile>
#include <QGuiApplication>
#include <QSaveFile>
#include <QString>
#include <QTemporaryDir>
#include <string>

#include "engine/race_data.h"
#include "platform/qt/shell.h"
#include "protocol/protocol_text.h"
#include "results/results_charts.h"
#include "results/results_csv.h"
#include "results/results_files.h"
#include "results/results_page.h"
#include "results/results_xlsx.h"

namespace {

// Times the CSV, the lap chart, the workbook and the page one by one, then the writing of the
// results as files, then two floors that write ready-made bytes. Each benchmark takes its input
// from full_race before its loop, so filling the race is not measured. The generators build their
// output again in each iteration, while the floors build it once and time the disk work alone.
// main creates the GUI application before the benchmarks run, because the charts need its fonts.
protocol::ProtocolInput full_race() {
    engine::RaceData race;
    race.racer_count = engine::keyed_racers;
    race.settings.event_datetime = {2007, 7, 5, 14, 30, 0};
    race.settings.class_text = "Эксперт, 6 мин";
    race.settings.heat_text = "Заезд 1";
    race.settings.group_text = "Группа 2";
    for (int k = 1; k <= engine::keyed_racers; ++k) {
        engine::TRacer& r = race.racers[k];
        r.laps = engine::max_laps;
        // The racer number shifts the whole series, so the charts get twelve different lines: lap
        // 1 is 20,038 ms for racer 1 and 20,049 ms for racer 12.
        for (int i = 1; i <= engine::max_laps; ++i) r.lap_ms[i] = 20'000 + 37 * i + k;
        r.best_lap_no = 1;
        r.best_lap_ms = r.lap_ms[1];
        // All racers have the same number of laps, so the finish times, 1,000 ms to 12,000 ms, are
        // set apart.
        r.finish_ms = 1'000 * k;
    }
    return protocol::protocol_snapshot(race);
}

void BM_results_csv(benchmark::State& state) {
    const protocol::ProtocolInput in = full_race();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string csv = results::results_csv(in);
        // The string dies with the iteration, so its size is kept outside the loop for the
        // counter.
        bytes = csv.size();
        benchmark::DoNotOptimize(csv.data());
    }
    // A plain counter with no rate flag: it shows the size of one CSV, not a throughput.
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_results_csv)->Unit(benchmark::kMillisecond);

void BM_lap_time_chart(benchmark::State& state) {
    const protocol::ProtocolInput in = full_race();
    // Taking the size uses the result, so the compiler cannot drop the call; the chart itself is
    // freed within the iteration.
    for (auto _ : state) benchmark::DoNotOptimize(results::lap_time_chart(in).size());
}
BENCHMARK(BM_lap_time_chart)->Unit(benchmark::kMillisecond);

void BM_results_xlsx(benchmark::State& state) {
    const protocol::ProtocolInput in = full_race();
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QByteArray book = results::results_xlsx(in);
        bytes = book.size();
        benchmark::DoNotOptimize(book.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_results_xlsx)->Unit(benchmark::kMillisecond);

void BM_results_page(benchmark::State& state) {
    const protocol::ProtocolInput in = full_race();
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QByteArray page = results::results_page(in);
        bytes = page.size();
        benchmark::DoNotOptimize(page.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_results_page)->Unit(benchmark::kMillisecond);

void BM_write_results(benchmark::State& state) {
    QTemporaryDir dir;
    platform::MessageResponder responder;
    // write_results hands nothing back to the loop here, so a message is the sign of a failure and
    // marks the run as an error.
    responder.on_message = [&](const QString&) { state.SkipWithError("a results file failed"); };
    platform::set_message_responder(&responder);
    const protocol::ProtocolInput in = full_race();
    // The path gives the folder and base name for the results; the benchmark itself makes no
    // race.txt. Each iteration writes to the same names again.
    for (auto _ : state) results::write_results(in, dir.filePath("race.txt"));
    // The responder and the state it captures are local to this run, so the hook is cleared before
    // they go.
    platform::set_message_responder(nullptr);
}
BENCHMARK(BM_write_results)->Unit(benchmark::kMillisecond);

// The floor: the same three files' bytes, made once, each in one plain write.
void BM_plain_write_floor(benchmark::State& state) {
    QTemporaryDir dir;
    const protocol::ProtocolInput in = full_race();
    const QByteArray page = results::results_page(in);
    const std::string csv = results::results_csv(in);
    const QByteArray book = results::results_xlsx(in);
    for (auto _ : state) {
        QFile b(dir.filePath("race.xlsx"));
        // WriteOnly alone truncates an existing file, so each iteration writes the full content
        // again.
        b.open(QIODevice::WriteOnly);
        b.write(book);
        b.close();
        QFile p(dir.filePath("race.html"));
        p.open(QIODevice::WriteOnly);
        p.write(page);
        p.close();
        QFile t(dir.filePath("race.csv"));
        t.open(QIODevice::WriteOnly);
        // The length is passed explicitly, so the text is not scanned for its end; the cast turns
        // the unsigned size into Qt's signed type.
        t.write(csv.data(), static_cast<qsizetype>(csv.size()));
        t.close();
    }
}
BENCHMARK(BM_plain_write_floor)->Unit(benchmark::kMillisecond);

// The same bytes through save files, as the results go: each synced to the disk
// before it takes the file's name.
void BM_save_file_floor(benchmark::State& state) {
    QTemporaryDir dir;
    const protocol::ProtocolInput in = full_race();
    const QByteArray page = results::results_page(in);
    const std::string csv = results::results_csv(in);
    const QByteArray book = results::results_xlsx(in);
    for (auto _ : state) {
        QSaveFile b(dir.filePath("race.xlsx"));
        b.open(QIODevice::WriteOnly);
        b.write(book);
        // QSaveFile writes to a temporary file, and only commit gives it the final name; without
        // this call the destructor would throw the new content away. The difference from the plain
        // floor is the price of that step.
        b.commit();
        QSaveFile p(dir.filePath("race.html"));
        p.open(QIODevice::WriteOnly);
        p.write(page);
        p.commit();
        QSaveFile t(dir.filePath("race.csv"));
        t.open(QIODevice::WriteOnly);
        t.write(csv.data(), static_cast<qsizetype>(csv.size()));
        t.commit();
    }
}
BENCHMARK(BM_save_file_floor)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The charts' texts need the fonts of a GUI application, not a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The constructor picks the platform plugin, so the variable has to be set before it. It also
    // takes Qt's own options out of argv, which leaves the rest to the benchmark library.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
