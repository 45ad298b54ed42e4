// Writing the protocol of a full race (12 racers x 120 laps) beside the floor of
// writing the same bytes with one plain write.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include "engine/race_data.h"
#include "platform/qt/shell.h"
#include "protocol/protocol_file.h"
#include "protocol/protocol_text.h"

namespace {

// Times the protocol of one made-up race in three ways: the complete write, a plain QFile write of
// the bytes a complete write produced, and the building of the lines with no file. fill_full_race
// gives all three the same race, and Setting adds the temporary folder and message hooks for the
// two that touch the disk. Those two also report bytes per second, so they compare directly.
void fill_full_race(engine::RaceData& race) {
    race.racer_count = engine::keyed_racers;
    race.race_state = engine::RaceState::race_finished_confirmed;
    race.settings.event_datetime = {2007, 7, 5, 14, 30, 0};
    race.settings.class_token = "Eco-expert";
    race.settings.heat_token = "Race1";
    race.settings.group_token = "Group2";
    race.settings.class_text = "Эксперт, 6 мин";
    race.settings.heat_text = "Заезд 1";
    race.settings.group_text = "Группа 2";
    for (int k = 1; k <= engine::keyed_racers; ++k) {
        engine::TRacer& r = race.racers[k];
        r.laps = engine::max_laps;
        // Lap times grow with the lap number, so lap 1 is the best lap set below: racer 1 goes
        // from 20,038 ms on lap 1 to 24,441 ms on lap 120. Laps count from index 1.
        for (int i = 1; i <= engine::max_laps; ++i) r.lap_ms[i] = 20'000 + 37 * i + k;
        r.best_lap_no = 1;
        r.best_lap_ms = r.lap_ms[1];
        r.finish_ms = 1'000 * k;
    }
}

// A temporary folder behind the seam, and every overwrite question answered Yes.
struct Setting {
    QTemporaryDir dir;
    platform::MessageResponder responder;
    engine::RaceData race;

    Setting() {
        responder.on_question = [](const QString&) { return true; };
        responder.on_message = [](const QString&) {};
        // The hook keeps a pointer to this member, so the destructor has to clear it while
        // responder still exists.
        platform::set_message_responder(&responder);
        protocol::set_protocol_folder_for_tests(dir.path());
        fill_full_race(race);
    }
    ~Setting() {
        platform::set_message_responder(nullptr);
        protocol::set_protocol_folder_for_tests({});
    }
};

void BM_write_protocol(benchmark::State& state) {
    Setting s;
    for (auto _ : state) {
        // The race does not change, so from the second iteration on the file of the previous one
        // is already there, and the Yes answer lets the write go on.
        if (!protocol::write_protocol(s.race).written()) {
            state.SkipWithError("the protocol was not written");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() *
                            QFile(protocol::protocol_file_name(s.race)).size());
}
BENCHMARK(BM_write_protocol);

void BM_plain_write_same_bytes(benchmark::State& state) {
    Setting s;
    // This untimed write makes the file whose bytes the loop repeats.
    if (!protocol::write_protocol(s.race).written()) {
        state.SkipWithError("the protocol was not written");
        return;
    }
    QFile written(protocol::protocol_file_name(s.race));
    if (!written.open(QIODevice::ReadOnly)) {
        state.SkipWithError("cannot read the protocol back");
        return;
    }
    const QByteArray bytes = written.readAll();
    const QString path = s.dir.path() + "/plain.txt";
    for (auto _ : state) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
            state.SkipWithError("plain write failed");
            break;
        }
        // QFile may still hold buffered bytes, so closing here keeps their hand-over to the system
        // inside the timed iteration.
        f.close();
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_plain_write_same_bytes);

// The text alone: snapshot, standings pass and lines, without the file.
void BM_protocol_lines(benchmark::State& state) {
    engine::RaceData race;
    fill_full_race(race);
    for (auto _ : state) {
        // The snapshot is taken anew in each iteration, so its cost is part of the figure.
        benchmark::DoNotOptimize(protocol::protocol_lines(protocol::protocol_snapshot(race)));
    }
}
BENCHMARK(BM_protocol_lines);

}  // namespace

BENCHMARK_MAIN();
