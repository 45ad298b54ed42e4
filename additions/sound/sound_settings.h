#pragma once

#include <QSettings>
#include <QString>

#include "board/app_options.h"

namespace board::sound_settings {

// The sound's two switches as remembered between runs, shared by the switches and by what
// decides at start whether the sound's module is loaded at all.
inline const QString tones_key = QStringLiteral("sound/tones");
inline const QString voice_key = QStringLiteral("sound/voice");

inline QSettings settings() {
    return QSettings(QStringLiteral("ecoboard"), QStringLiteral("ecoboard"));
}

// This run's choice (--sound) where given, the remembered one otherwise.
inline bool tones_on(const AppOptions& options) {
    return options.tones ? *options.tones : settings().value(tones_key, false).toBool();
}
inline bool voice_on(const AppOptions& options) {
    return options.voice ? *options.voice : settings().value(voice_key, false).toBool();
}

}  // namespace board::sound_settings
