#pragma once

#include <QByteArray>
#include <QColor>
#include <cstdint>

#include "protocol/protocol_text.h"

namespace results {

enum class Marker : uint8_t { circle, square, triangle, diamond, cross, saltire };

// How one racer's series looks: a colour of its own, and a line style and
// marker whose pair is its own too, so that a black-and-white print still
// tells the twelve racers apart.
struct SeriesStyle {
    QColor colour;
    Qt::PenStyle line = Qt::SolidLine;
    Marker marker = Marker::circle;
};
SeriesStyle series_style(int32_t racer_no);

// SVG documents drawn with QPainter into QSvgGenerator; they need a
// QGuiApplication for the fonts. One series per racer with laps, a legend
// entry each, axes with their units.
// Lap times (s) over lap numbers.
QByteArray lap_time_chart(const protocol::ProtocolInput& input);
// Laps over race time (min): overtakes show as crossing lines.
QByteArray race_chart(const protocol::ProtocolInput& input);

}  // namespace results
