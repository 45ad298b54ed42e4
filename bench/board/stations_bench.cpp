// A crossing's road to the board's panel by each of the ways it can come, side by side in one
// run: a key of a boat only the keyboard counts, a key of a boat a judge watches too (through
// the merge), a judge's report handed to the board, and a decoder's crossing message over a
// loopback TCP connection.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <array>
#include <memory>
#include <vector>

#include "additions/decoder/decoder_addition.h"
#include "bench/board/board_bench_main.h"
#include "bench/board/panel_timing.h"
#include "board/Unit1.h"
#include "board/fonts.h"
#include "board/stations_face.h"
#include "engine/crossing_input.h"
#include "engine/race_control.h"
#include "platform/core/clock.h"
#include "protocol/protocol_file.h"

namespace {

using bench::Clock;

enum Way { key = 0, merged_key = 1, judge = 2, decoder = 3 };

void BM_CrossingToPanel(benchmark::State& state) {
    const auto way = static_cast<Way>(state.range(0));
    platform::ManualClock clock(36'000'000);
    TForm1 form;
    if (way != key) form.stations().set_stations({{1, QStringLiteral("судья 1"), {1}}});
    QTcpServer server;
    std::unique_ptr<QTcpSocket> peer;
    additions::Decoder* reader = nullptr;
    if (way == decoder) {
        server.listen(QHostAddress::LocalHost);
        reader = additions::install_decoder(
            form, QStringLiteral("tcp:127.0.0.1:%1").arg(server.serverPort()));
        bench::wait_for_events_until([&] { return server.hasPendingConnections(); });
        peer.reset(server.nextPendingConnection());
        // A decoder sends each message as it has it; no waiting for the last one's ack.
        peer->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        bench::wait_for_events_until(
            [&] { return reader->link().state() == additions::DecoderLink::State::connected; });
        reader->assign(0x01, 1);
    }
    engine::RaceSettings settings;
    settings.racer_count = 12;
    settings.min_lap_ms = 500;
    settings.race_duration_ms = 1'080'000;
    engine::arm_race(form.race, settings);
    form.ResetForm();
    form.start_race();

    Clock::time_point shown_at;
    bool shown = false;
    form.racer_shown_probe = [&](int32_t racer_no) {
        if (racer_no != 1) return;
        shown_at = Clock::now();
        shown = true;
        bench::stop_waiting();
    };
    std::vector<double> samples;
    int rounds = 0;
    uint64_t sequence = 0;
    for (auto _ : state) {
        // A second a crossing: far beyond the shortest lap and the merge's window.
        const int32_t since_start = (rounds % 100 + 1) * 1000;
        clock.set(form.race.race_start_ms.load() + since_start);
        shown = false;
        const Clock::time_point crossed = Clock::now();
        switch (way) {
            case key:
            case merged_key:
                engine::press_pass(form.race, 1);
                break;
            case judge:
                form.stations().report({1, 1, platform::now_ms(), 20, ++sequence});
                break;
            case decoder:
                peer->write(QByteArray("%L01,") + QByteArray::number(since_start, 16) + '&');
                peer->flush();
                break;
        }
        bench::wait_for_events_until([&] { return shown; });
        const double us = bench::micros(shown_at - crossed);
        samples.push_back(us);
        state.SetIterationTime(us / 1e6);
        if (++rounds % 100 == 0) {
            form.stop_race();
            form.restart_race();
        }
    }
    form.racer_shown_probe = nullptr;
    form.shutdown_workers();
    bench::report_percentiles(state, samples);
}
BENCHMARK(BM_CrossingToPanel)
    ->DenseRange(key, decoder)
    ->ArgName("way")
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::run_board_benchmarks(argc, argv);
}
