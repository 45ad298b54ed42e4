#pragma once

#include "additions/decoder/decoder_settings.h"
#include "board/addition_shelf.h"

namespace board {

// The decoder on the board's menu before its module is loaded: loaded at start only when it
// connects at start (--decoder, or an address remembered), otherwise the first time the operator
// opens its window.
inline AdditionLaunch decoder_launch() {
    AdditionLaunch launch;
    launch.name = QStringLiteral("decoder");
    launch.title = QStringLiteral("Декодер");
    launch.items = {{QStringLiteral("Декодер…"), {}, false}};
    launch.on_at_start = [](const AppOptions& options) {
        return additions::decoder_settings::address_at_start(
                   options.decoder, additions::decoder_settings::settings())
            .has_value();
    };
    return launch;
}

}  // namespace board
