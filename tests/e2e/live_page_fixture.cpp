// The live view's server alone on 127.0.0.1 with one fixed state, then serves until standard
// input closes, having printed "port N": by default names and race texts that are markup, for
// names_check.mjs; with "full", a finished race of twelve with long names, for layout_check.mjs.
#include <cstdio>
#include <iostream>
#include <string>

#include "web/live_server.h"

namespace {

web::RaceSnapshot full_race() {
    web::RaceSnapshot snapshot;
    snapshot.state = "finished";
    snapshot.clock = "05:00";
    snapshot.finished = true;
    snapshot.fastest = 11;
    snapshot.class_text = "Гидро, 5 мин";
    snapshot.heat_text = "Заезд 1";
    snapshot.group_text = "Финал";
    const char* names[] = {"Александров Константин", "Преображенский Ярослав", "Иванов И.",
                           "Вознесенская-Петрова Мария"};
    for (int32_t k = 1; k <= 12; ++k) {
        snapshot.racers.push_back({k, names[k % 4], 100 + k, "128,31", "127,95", 13 - k, true});
    }
    return snapshot;
}

}  // namespace

int main(int argc, char** argv) {
    web::ServerConfig config;
    config.address = "127.0.0.1";
    web::StartResult started = web::LiveServer::start(config);
    if (!started.server) return 1;
    const bool full = argc > 1 && std::string(argv[1]) == "full";
    web::RaceSnapshot snapshot;
    snapshot.state = "running";
    snapshot.clock = "01:02";
    snapshot.class_text = "<b>Класс</b>";
    snapshot.heat_text = "&amp;";
    snapshot.group_text = "\"><script>window.injected=1</script>";
    snapshot.racers = {
        {1, "<img src=x onerror=\"window.injected=1\">", 2, "30,00", "29,00", 1, false},
        {2, "Сидоров & <i>сын</i>", 1, "31,00", "31,00", 2, false}};
    if (full) snapshot = full_race();
    started.server->publish(std::make_unique<const web::RaceSnapshot>(snapshot));
    std::printf("port %u\n", static_cast<unsigned>(started.server->port()));
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    return 0;
}
