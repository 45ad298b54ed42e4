#pragma once

// What the live view's tests share: a view on the test's board with settings of the test's own,
// and its "/state.json" as a client on 127.0.0.1 gets it.
#include <QSettings>
#include <QString>
#include <QTemporaryDir>
#include <chrono>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "additions/live_view/live_view.h"
#include "board/board_face.h"
#include "tests/board/scoreboard_fixture.h"
#include "tests/web/loopback_client.h"

namespace scoreboard_test {

// Owned by the board, as the program installs it; on the loopback address unless a test gives
// another address source.
inline board::LiveView* test_live_view(board::BoardFace& board, const QTemporaryDir& folder,
                                       std::optional<int> port = 0) {
    auto* view = new board::LiveView(
        board,
        std::make_unique<QSettings>(folder.filePath(QStringLiteral("settings.ini")),
                                    QSettings::IniFormat),
        port);
    view->set_address_source([] { return QStringLiteral("127.0.0.1"); });
    view->set_results_folder(folder.path());
    return view;
}

// The event loop runs meanwhile: the board's changes reach the server through it.
inline nlohmann::json live_state(uint16_t port) {
    using namespace std::chrono_literals;
    LoopbackClient client(port);
    client.send("GET /state.json HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    std::string response;
    pump_until([&] {
        response += client.read_all(5ms);
        return response.find("\r\n\r\n") != std::string::npos && response.back() == '}';
    });
    return nlohmann::json::parse(body_of(response), nullptr, false);
}

}  // namespace scoreboard_test
