#pragma once

#include "additions/sound/sound_settings.h"
#include "board/addition_shelf.h"

namespace board {

// The sound on the board's menu before its module is loaded: loaded at start only when a switch
// is on (remembered or --sound), otherwise the first time the operator turns one on.
inline AdditionLaunch sound_launch() {
    AdditionLaunch launch;
    launch.name = QStringLiteral("sound");
    launch.title = QStringLiteral("Звук");
    launch.items = {{QStringLiteral("Сигнал на каждое нажатие"), {}, true},
                    {QStringLiteral("Голос: круги и время"), {}, true}};
    launch.on_at_start = [](const AppOptions& options) {
        return sound_settings::tones_on(options) || sound_settings::voice_on(options);
    };
    return launch;
}

}  // namespace board
