// The live view's server alone on 127.0.0.1 with one judge's link, for judge_page_check.mjs.
// Prints "port N" and "token T", then each notice of the judge's page as a line ("report BOAT
// SEQ", "connected", "taken_over", "disconnected", "refused DETAIL"), and takes commands on
// standard input until it closes:
//   answer SEQ            the tap counted
//   refuse SEQ REASON     the tap refused
//   laps STATE L3 L5 C5   the race: its state, boat 3's and 5's laps, 1 where boat 5 is closed
//   stop / start          the server gone (the page loses its connection) and back on its port
//   revoke                the link no longer listed
#include <chrono>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>

#include "web/live_server.h"

namespace {

const std::string token = "a1b2c3d4e5f60718293a4b5c6d7e8f90";
std::mutex out;

void say(const std::string& line) {
    std::lock_guard lock(out);
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

web::RaceSnapshot race(const std::string& state, int laps3, int laps5, bool closed5) {
    web::RaceSnapshot snapshot;
    snapshot.state = state;
    snapshot.clock = "01:02";
    snapshot.class_text = "Гидро, 5 мин";
    snapshot.racers = {{3, "Иванов Иван", laps3, "", "", 0, false},
                       {5, "", laps5, "", "", 0, closed5}};
    return snapshot;
}

std::unique_ptr<web::LiveServer> start(uint16_t port) {
    web::ServerConfig config;
    config.address = "127.0.0.1";
    config.port = port;
    config.judge_clock = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
    config.on_judge = [](const web::JudgeNotice& notice) {
        switch (notice.kind) {
            case web::JudgeNoticeKind::report:
                return say("report " + std::to_string(notice.boat) + " " +
                           std::to_string(notice.sequence));
            case web::JudgeNoticeKind::connected:
                return say("connected");
            case web::JudgeNoticeKind::taken_over:
                return say("taken_over");
            case web::JudgeNoticeKind::disconnected:
                return say("disconnected");
            case web::JudgeNoticeKind::refused:
                return say("refused " + notice.detail);
        }
    };
    web::StartResult started = web::LiveServer::start(config);
    if (!started.server) return nullptr;
    web::JudgeAccess access;
    access.judge = 1;
    access.token = token;
    access.title = "Судья 1";
    access.boats = {3, 5};
    access.boat_names = {"Иванов Иван", ""};
    started.server->set_judges({access});
    return std::move(started.server);
}

}  // namespace

int main() {
    std::unique_ptr<web::LiveServer> server = start(0);
    if (!server) return 1;
    const uint16_t port = server->port();
    web::RaceSnapshot current = race("running", 4, 2, false);
    server->publish(std::make_unique<const web::RaceSnapshot>(current));
    say("port " + std::to_string(port));
    say("token " + token);
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command == "answer" || command == "refuse") {
            uint64_t sequence = 0;
            words >> sequence;
            std::string reason;
            std::getline(words >> std::ws, reason);
            if (server) server->answer({1, sequence, command == "answer", reason});
        } else if (command == "laps") {
            std::string state;
            int laps3 = 0, laps5 = 0, closed5 = 0;
            words >> state >> laps3 >> laps5 >> closed5;
            current = race(state, laps3, laps5, closed5 != 0);
            if (server) server->publish(std::make_unique<const web::RaceSnapshot>(current));
        } else if (command == "stop") {
            server.reset();
            say("stopped");
        } else if (command == "start") {
            server = start(port);
            if (!server) return 1;
            server->publish(std::make_unique<const web::RaceSnapshot>(current));
            say("started");
        } else if (command == "revoke") {
            if (server) server->set_judges({});
        }
    }
    return 0;
}
