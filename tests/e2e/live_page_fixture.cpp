// The live view's server alone on 127.0.0.1 with one fixed state whose names and race texts are
// markup, for names_check.mjs: prints "port N", then serves until standard input closes.
#include <cstdio>
#include <iostream>
#include <string>

#include "web/live_server.h"

int main() {
    web::ServerConfig config;
    config.address = "127.0.0.1";
    web::StartResult started = web::LiveServer::start(config);
    if (!started.server) return 1;
    web::RaceSnapshot snapshot;
    snapshot.state = "running";
    snapshot.clock = "01:02";
    snapshot.class_text = "<b>Класс</b>";
    snapshot.heat_text = "&amp;";
    snapshot.group_text = "\"><script>window.injected=1</script>";
    snapshot.racers = {
        {1, "<img src=x onerror=\"window.injected=1\">", 2, "30,00", "29,00", 1, false},
        {2, "Сидоров & <i>сын</i>", 1, "31,00", "31,00", 2, false}};
    started.server->publish(std::make_unique<const web::RaceSnapshot>(snapshot));
    std::printf("port %u\n", static_cast<unsigned>(started.server->port()));
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    return 0;
}
