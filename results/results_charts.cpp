#include "results/results_charts.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPolygonF>
#include <QSvgGenerator>
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include "results/race_figures.h"

namespace results {
namespace {

constexpr std::array<QRgb, 12> colours{0x1f77b4, 0xd62728, 0x2ca02c, 0xff7f0e, 0x9467bd, 0x8c564b,
                                       0xe377c2, 0x17becf, 0xbcbd22, 0x000080, 0x800000, 0x006d5b};
constexpr std::array<Qt::PenStyle, 4> lines{Qt::SolidLine, Qt::DashLine, Qt::DotLine,
                                            Qt::DashDotLine};
constexpr std::array<Marker, 6> markers{Marker::circle,  Marker::square, Marker::triangle,
                                        Marker::diamond, Marker::cross,  Marker::saltire};

constexpr int chart_width = 960;
constexpr int chart_height = 440;
// The plot area; the legend stands to its right.
const QRectF plot(75, 15, 715, 350);
constexpr double legend_left = 815;
constexpr double marker_radius = 4;
// Past this many points a series marks only every n-th one, so the lines stay readable.
constexpr int marked_points = 30;

// An axis from lo to hi in steps of 1, 2 or 5 times a power of ten, about six of them.
struct Axis {
    double lo = 0, hi = 1, step = 1;
};

Axis nice_axis(double lo, double hi, bool from_zero, double least_step = 0) {
    if (from_zero) lo = 0;
    if (hi <= lo) hi = lo + 1;
    const double raw = std::max((hi - lo) / 6, least_step);
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    double step = power;
    for (double f : {1.0, 2.0, 5.0, 10.0}) {
        step = f * power;
        if (step >= raw) break;
    }
    return {std::floor(lo / step) * step, std::ceil(hi / step) * step, step};
}

QString number_text(double v, double step) {
    const int decimals = step >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(step)));
    return QString::number(v, 'f', decimals).replace('.', ',');
}

struct Series {
    int32_t racer_no = 0;
    QPolygonF points;  // in data units
};

struct ChartText {
    QString title, x_label, y_label;
};

class Chart {
  public:
    Chart(const Axis& x, const Axis& y) : x_(x), y_(y) {}

    QPointF at(QPointF data) const {
        return {plot.left() + (data.x() - x_.lo) / (x_.hi - x_.lo) * plot.width(),
                plot.bottom() - (data.y() - y_.lo) / (y_.hi - y_.lo) * plot.height()};
    }

    QByteArray draw(const ChartText& text, const std::vector<Series>& series) const {
        QBuffer buffer;
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(QSize(chart_width, chart_height));
        svg.setViewBox(QRect(0, 0, chart_width, chart_height));
        svg.setResolution(96);
        svg.setTitle(text.title);
        QPainter p(&svg);
        p.setRenderHint(QPainter::Antialiasing);
        QFont font(QStringLiteral("sans-serif"));
        font.setPixelSize(16);
        p.setFont(font);
        draw_axes(p, text);
        // The axes take in every point, so nothing needs clipping.
        for (const Series& s : series) draw_series(p, s);
        draw_legend(p, series);
        p.end();
        return buffer.data();
    }

  private:
    void draw_axes(QPainter& p, const ChartText& text) const {
        const QFontMetricsF metrics(p.font());
        QPen grid(QColor(0xc8, 0xc8, 0xc8), 1, Qt::DotLine);
        QPen ink(Qt::black, 1);
        for (double v = x_.lo; v <= x_.hi + x_.step / 2; v += x_.step) {
            const double x = at({v, y_.lo}).x();
            p.setPen(grid);
            p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
            p.setPen(ink);
            p.drawLine(QPointF(x, plot.bottom()), QPointF(x, plot.bottom() + 5));
            const QString label = number_text(v, x_.step);
            p.drawText(QPointF(x - metrics.horizontalAdvance(label) / 2, plot.bottom() + 22),
                       label);
        }
        for (double v = y_.lo; v <= y_.hi + y_.step / 2; v += y_.step) {
            const double y = at({x_.lo, v}).y();
            p.setPen(grid);
            p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
            p.setPen(ink);
            p.drawLine(QPointF(plot.left() - 5, y), QPointF(plot.left(), y));
            const QString label = number_text(v, y_.step);
            p.drawText(QPointF(plot.left() - 9 - metrics.horizontalAdvance(label), y + 5), label);
        }
        p.setPen(ink);
        p.drawRect(plot);
        p.drawText(QPointF(plot.center().x() - metrics.horizontalAdvance(text.x_label) / 2,
                           plot.bottom() + 46),
                   text.x_label);
        p.save();
        p.translate(18, plot.center().y() + metrics.horizontalAdvance(text.y_label) / 2);
        p.rotate(-90);
        p.drawText(QPointF(0, 0), text.y_label);
        p.restore();
    }

    static void draw_marker(QPainter& p, QPointF c, Marker marker) {
        const double r = marker_radius;
        switch (marker) {
            case Marker::circle:
                p.drawEllipse(c, r, r);
                break;
            case Marker::square:
                p.drawRect(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r));
                break;
            case Marker::triangle:
                p.drawPolygon(QPolygonF{{c.x(), c.y() - r - 1},
                                        {c.x() + r + 1, c.y() + r},
                                        {c.x() - r - 1, c.y() + r}});
                break;
            case Marker::diamond:
                p.drawPolygon(QPolygonF{{c.x(), c.y() - r - 1},
                                        {c.x() + r + 1, c.y()},
                                        {c.x(), c.y() + r + 1},
                                        {c.x() - r - 1, c.y()}});
                break;
            case Marker::cross:
                p.drawLine(QPointF(c.x() - r - 1, c.y()), QPointF(c.x() + r + 1, c.y()));
                p.drawLine(QPointF(c.x(), c.y() - r - 1), QPointF(c.x(), c.y() + r + 1));
                break;
            case Marker::saltire:
                p.drawLine(QPointF(c.x() - r, c.y() - r), QPointF(c.x() + r, c.y() + r));
                p.drawLine(QPointF(c.x() - r, c.y() + r), QPointF(c.x() + r, c.y() - r));
                break;
        }
    }

    static void set_line(QPainter& p, const SeriesStyle& style) {
        QPen pen(style.colour, 2, style.line);
        pen.setCapStyle(Qt::FlatCap);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
    }

    static void set_marker(QPainter& p, const SeriesStyle& style) {
        p.setPen(QPen(style.colour, 1.5));
        p.setBrush(style.colour);
    }

    void draw_series(QPainter& p, const Series& s) const {
        const SeriesStyle style = series_style(s.racer_no);
        QPolygonF line;
        for (const QPointF& point : s.points) line << at(point);
        set_line(p, style);
        p.drawPolyline(line);
        set_marker(p, style);
        const qsizetype every =
            std::max<qsizetype>(1, (line.size() + marked_points - 1) / marked_points);
        for (qsizetype i = 0; i < line.size(); ++i) {
            if (i % every == every - 1 || i == line.size() - 1)
                draw_marker(p, line[i], style.marker);
        }
    }

    static void draw_legend(QPainter& p, const std::vector<Series>& series) {
        double y = plot.top() + 10;
        for (const Series& s : series) {
            const SeriesStyle style = series_style(s.racer_no);
            set_line(p, style);
            p.drawLine(QPointF(legend_left, y), QPointF(legend_left + 40, y));
            set_marker(p, style);
            draw_marker(p, QPointF(legend_left + 20, y), style.marker);
            p.setPen(Qt::black);
            p.drawText(QPointF(legend_left + 50, y + 5),
                       QStringLiteral("Гонщик %1").arg(s.racer_no));
            y += 28;
        }
    }

    Axis x_, y_;
};

// Racers with laps, in racer-number order, each with its points.
std::vector<Series> collect(
    const protocol::ProtocolInput& input,
    const std::function<QPolygonF(const protocol::ProtocolRacer&)>& points) {
    std::vector<Series> series;
    const int32_t count = std::clamp(input.racer_count, 0, engine::racer_slots);
    for (int32_t k = 1; k <= count; ++k) {
        if (counted_laps(input.racers[k]) == 0) continue;
        series.push_back({k, points(input.racers[k])});
    }
    return series;
}

void bounds(const std::vector<Series>& series, QPointF& lo, QPointF& hi) {
    bool first = true;
    for (const Series& s : series) {
        for (const QPointF& point : s.points) {
            if (first) lo = hi = point;
            first = false;
            lo = QPointF(std::min(lo.x(), point.x()), std::min(lo.y(), point.y()));
            hi = QPointF(std::max(hi.x(), point.x()), std::max(hi.y(), point.y()));
        }
    }
}

}  // namespace

SeriesStyle series_style(int32_t racer_no) {
    const std::size_t i = static_cast<std::size_t>(std::max(racer_no - 1, 0));
    return {QColor::fromRgb(colours[i % colours.size()]), lines[i % lines.size()],
            markers[i % markers.size()]};
}

QByteArray lap_time_chart(const protocol::ProtocolInput& input) {
    const std::vector<Series> series = collect(input, [](const protocol::ProtocolRacer& r) {
        QPolygonF points;
        for (int32_t i = 1; i <= counted_laps(r); ++i) points << QPointF(i, r.lap_ms[i] / 1000.0);
        return points;
    });
    QPointF lo(1, 0), hi(2, 1);
    bounds(series, lo, hi);
    // The laps begin at 1; the times keep a margin below the fastest.
    const Axis x = nice_axis(0, std::max(hi.x(), 2.0), true, 1);
    const Axis y = nice_axis(std::max(0.0, lo.y() - (hi.y() - lo.y()) * 0.05), hi.y(), false);
    return Chart(x, y).draw(
        {QStringLiteral("Время кругов"), QStringLiteral("Круг"), QStringLiteral("Время круга, с")},
        series);
}

QByteArray race_chart(const protocol::ProtocolInput& input) {
    const std::vector<Series> series = collect(input, [](const protocol::ProtocolRacer& r) {
        QPolygonF points;
        const std::vector<int64_t> at = crossings_from_start(r);
        for (std::size_t i = 0; i < at.size(); ++i)
            points << QPointF(static_cast<double>(at[i]) / 60'000.0, static_cast<double>(i));
        return points;
    });
    QPointF lo(0, 0), hi(1, 1);
    bounds(series, lo, hi);
    const Axis x = nice_axis(0, hi.x(), true);
    const Axis y = nice_axis(0, hi.y(), true, 1);
    return Chart(x, y).draw(
        {QStringLiteral("Ход гонки"), QStringLiteral("Время гонки, мин"), QStringLiteral("Круги")},
        series);
}

}  // namespace results
