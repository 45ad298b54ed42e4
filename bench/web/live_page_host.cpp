// The scoreboard with its live view on 127.0.0.1, for page_latency.mjs: prints "url URL" once the
// view is on, then for each "key" line read on standard input crosses racer 1 and prints
// "panel PRESSED_EPOCH_US KEY_TO_PANEL_US" once its panel shows the lap; "quit" ends it.
#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

#include "additions/live_view/live_view.h"
#include "board/Unit1.h"
#include "board/fonts.h"
#include "engine/crossing_input.h"
#include "engine/race_control.h"
#include "platform/core/clock.h"
#include "protocol/protocol_file.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    install_font_substitutions();
    QTemporaryDir folder;
    protocol::set_protocol_folder_for_tests(folder.path());
    platform::ManualClock clock(36'000'000);

    TForm1 form;
    auto* view = new board::LiveView(
        form,
        std::make_unique<QSettings>(folder.filePath(QStringLiteral("s.ini")), QSettings::IniFormat),
        0);
    view->set_address_source([] { return QStringLiteral("127.0.0.1"); });
    if (!view->switch_on()) return 1;
    engine::RaceSettings settings;
    settings.racer_count = 12;
    settings.min_lap_ms = 0;  // the clock stands still, so every crossing is accepted
    settings.race_duration_ms = 1'080'000;
    engine::arm_race(form.race, settings);
    form.ResetForm();
    form.start_race();

    using Steady = std::chrono::steady_clock;
    Steady::time_point pressed{};
    int64_t pressed_epoch_us = 0;
    int rounds = 0;
    form.racer_shown_probe = [&](int32_t racer_no) {
        if (racer_no != 1) return;
        const double us =
            std::chrono::duration<double, std::micro>(Steady::now() - pressed).count();
        std::printf("panel %lld %.1f\n", static_cast<long long>(pressed_epoch_us), us);
        std::fflush(stdout);
    };
    std::printf("url %s\n", view->url().toUtf8().constData());
    std::fflush(stdout);

    std::thread reader([&] {
        std::string line;
        while (std::getline(std::cin, line) && line != "quit") {
            if (line != "key") continue;
            QMetaObject::invokeMethod(&app, [&] {
                // The records hold 120 laps; a fresh start long before that.
                if (++rounds % 100 == 0) {
                    form.stop_race();
                    form.restart_race();
                }
                pressed = Steady::now();
                pressed_epoch_us = std::chrono::duration_cast<std::chrono::microseconds>(
                                       std::chrono::system_clock::now().time_since_epoch())
                                       .count();
                engine::register_pass(form.race, 1);
            });
        }
        QMetaObject::invokeMethod(&app, [] { QCoreApplication::quit(); });
    });
    const int result = QApplication::exec();
    reader.join();
    form.racer_shown_probe = nullptr;
    form.shutdown_workers();
    return result;
}
