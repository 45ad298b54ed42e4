#pragma once

#include <QSettings>
#include <QString>

#include "board/app_options.h"

namespace board::live_view_settings {

// The view's choices as remembered between runs, shared by the view and by what decides at
// start whether its module is loaded at all.
inline const QString on_key = QStringLiteral("live_view/on");
inline const QString port_key = QStringLiteral("live_view/port");

inline QSettings settings() {
    return QSettings(QStringLiteral("ecoboard"), QStringLiteral("ecoboard"));
}

// This run's --web-port or --judge, or the operator's last choice from the menu.
inline bool on_at_start(const AppOptions& options) {
    return options.web_port.has_value() || !options.judges.empty() ||
           settings().value(on_key, false).toBool();
}

}  // namespace board::live_view_settings
