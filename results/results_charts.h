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

// How a chart is laid out: wide, with the legend to the right, for a screen or a sheet; narrow,
// with the legend below and larger letters, for a phone's width, where the page shows it scaled
// down to about 345 px and its letters still come out at 12 px or more.
enum class ChartLayout : uint8_t { wide, narrow };
struct ChartSize {
    int width;    // of the view box
    int font_px;  // of every text in it
};
ChartSize chart_size(ChartLayout layout);

// A lap more than this many times the race's median lap (a boat that stopped) stands above the
// lap chart's scale, so that it does not flatten everyone else's laps. The race's median lap is
// the median of the racers' own median laps, so a racer of many laps weighs as much as any.
inline constexpr double lap_scale_median_times = 3;
// The top of the lap chart's scale in seconds when some lap stands above it (every lap above is
// marked at the top with its time); 0 when every lap fits.
double lap_chart_cap(const protocol::ProtocolInput& input);

// SVG documents drawn with QPainter into QSvgGenerator; they need a
// QGuiApplication for the fonts. One series per racer with laps, a legend
// entry each, axes with their units.
// Lap times (s) over lap numbers.
QByteArray lap_time_chart(const protocol::ProtocolInput& input,
                          ChartLayout layout = ChartLayout::wide);
// Laps over race time (min): overtakes show as crossing lines.
QByteArray race_chart(const protocol::ProtocolInput& input, ChartLayout layout = ChartLayout::wide);

}  // namespace results
