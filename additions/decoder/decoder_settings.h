#pragma once

#include <QSettings>
#include <QString>
#include <optional>

#include "board/app_options.h"
#include "stations/decoder_address.h"

namespace additions::decoder_settings {

// The decoder's remembered address and boats, shared by the decoder and by what decides at
// start whether the decoder's module is loaded at all.
inline const QString address_key = QStringLiteral("decoder/address");
inline const QString boats_key = QStringLiteral("decoder/boats");

inline QSettings settings() {
    return QSettings(QStringLiteral("ecoboard"), QStringLiteral("ecoboard"));
}

inline std::optional<stations::DecoderAddress> remembered_address(const QSettings& settings) {
    return stations::parse_decoder_address(settings.value(address_key).toString().toStdString());
}

// Where the decoder is connected to at start: this run's (--decoder) where given, the
// remembered one otherwise; none, and nothing connects until the operator asks.
inline std::optional<stations::DecoderAddress> address_at_start(const QString& for_this_run,
                                                                const QSettings& settings) {
    if (const std::optional<stations::DecoderAddress> given =
            stations::parse_decoder_address(for_this_run.toStdString())) {
        return given;
    }
    return remembered_address(settings);
}

}  // namespace additions::decoder_settings
