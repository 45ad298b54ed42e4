/*
 * Draws two SVG charts from a protocol snapshot: the time of each lap, and the laps done against
 * race time. Both take the same path: collect makes a point list for each racer with laps, bounds
 * finds their range, nice_axis rounds it to axes, frame_for sets the pixel layout, and Chart draws
 * the result. Chart paints the axes first, then the series, the labels of points above the scale
 * and the legend, so later parts lie over earlier ones. The lap chart alone may have its scale
 * capped, at the value lap_chart_cap finds.
 */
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

// Where the plot and the legend stand in a chart of n series.
struct Frame {
    int width = 0, height = 0, font_px = 0;
    QRectF plot;
    QPointF legend;          // the first entry's line start
    int legend_columns = 1;  // entries side by side
    double legend_column = 0, legend_row = 0;
};

// The number of series matters only below, where the legend adds rows and so height; the wide
// chart has a fixed size with a one-column legend right of the plot.
Frame frame_for(ChartLayout layout, std::size_t series) {
    if (layout == ChartLayout::wide) {
        return {960, 440, 16, QRectF(75, 15, 715, 350), QPointF(815, 25), 1, 0, 28};
    }
    // Below the plot, three entries a row.
    const int rows = static_cast<int>((std::max<std::size_t>(series, 1) + 2) / 3);
    const QRectF plot(66, 12, 400, 290);
    // The plot ends at 302, so seven series take three legend rows and give a height of 302 + 66 +
    // 84 = 452.
    return {480,
            static_cast<int>(plot.bottom()) + 66 + rows * 28,
            18,
            plot,
            QPointF(12, plot.bottom() + 70),
            3,
            156,
            28};
}
constexpr double marker_radius = 4;
// Past this many points a series marks only every n-th one, so the lines stay readable.
constexpr int marked_points = 30;

// An axis from lo to hi in steps of 1, 2 or 5 times a power of ten, about six of them.
struct Axis {
    // Chart::at divides by hi - lo and the tick loops advance by step, so hi must exceed lo and
    // step must be above zero.
    double lo = 0, hi = 1, step = 1;
};

// Rounds the range outwards to whole steps. A least_step of 1 keeps fractional ticks off an axis
// that counts laps.
Axis nice_axis(double lo, double hi, bool from_zero, double least_step = 0) {
    if (from_zero) lo = 0;
    // An empty range is widened to one unit; otherwise the logarithm below would be taken of zero.
    if (hi <= lo) hi = lo + 1;
    const double raw = std::max((hi - lo) / 6, least_step);
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    double step = power;
    // Takes the first candidate no smaller than the raw step. For 0 to 47 the raw step is about
    // 7.8 and the power 1, so 1, 2 and 5 fail and 10 is taken, giving an axis from 0 to 50.
    for (double f : {1.0, 2.0, 5.0, 10.0}) {
        step = f * power;
        if (step >= raw) break;
    }
    return {std::floor(lo / step) * step, std::ceil(hi / step) * step, step};
}

QString number_text(double v, double step) {
    // Just enough decimals to tell neighbouring ticks apart: a step of 0.5 needs one, 0.05 two,
    // and 1 or more none.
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
    Chart(const Axis& x, const Axis& y, const Frame& frame) : x_(x), y_(y), f_(frame) {}

    // Maps data units to pixels. Pixel y grows downwards, so the value is subtracted from the
    // plot's bottom. Data outside the axes would land outside the plot; draw_series limits the
    // height before calling this.
    QPointF at(QPointF data) const {
        const QRectF& plot = f_.plot;
        return {plot.left() + (data.x() - x_.lo) / (x_.hi - x_.lo) * plot.width(),
                plot.bottom() - (data.y() - y_.lo) / (y_.hi - y_.lo) * plot.height()};
    }

    QByteArray draw(const ChartText& text, const std::vector<Series>& series) const {
        QBuffer buffer;
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        // With the view box equal to the size, one drawing unit is one pixel, the unit of Frame's
        // numbers. Both must be set before the painter starts on the generator.
        svg.setSize(QSize(f_.width, f_.height));
        svg.setViewBox(QRect(0, 0, f_.width, f_.height));
        svg.setResolution(96);
        svg.setTitle(text.title);
        QPainter p(&svg);
        p.setRenderHint(QPainter::Antialiasing);
        QFont font(QStringLiteral("sans-serif"));
        font.setPixelSize(f_.font_px);
        p.setFont(font);
        draw_axes(p, text);
        // The axes take in every point but those above a capped scale, which stand at its top.
        std::vector<Beyond> beyond;
        for (const Series& s : series) draw_series(p, s, beyond);
        label_beyond(p, beyond);
        draw_legend(p, series);
        // The generator writes the document to the buffer when painting ends, so the buffer may be
        // read only after this.
        p.end();
        return buffer.data();
    }

  private:
    void draw_axes(QPainter& p, const ChartText& text) const {
        const QRectF& plot = f_.plot;
        const QFontMetricsF metrics(p.font());
        QPen grid(QColor(0xc8, 0xc8, 0xc8), 1, Qt::DotLine);
        QPen ink(Qt::black, 1);
        // Adding the step over and over gathers rounding error; the small tolerance keeps the last
        // tick from being lost to it.
        for (double v = x_.lo; v <= x_.hi + x_.step * 1e-6; v += x_.step) {
            const double x = at({v, y_.lo}).x();
            p.setPen(grid);
            p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
            p.setPen(ink);
            p.drawLine(QPointF(x, plot.bottom()), QPointF(x, plot.bottom() + 5));
            const QString label = number_text(v, x_.step);
            // drawText takes the baseline, not the top, hence the ascent added to the height.
            p.drawText(QPointF(x - metrics.horizontalAdvance(label) / 2,
                               plot.bottom() + 6 + metrics.ascent()),
                       label);
        }
        // A capped axis need not end on a whole step: with a top of 32 and a step of 5 the last
        // tick is 30, below the frame's edge.
        for (double v = y_.lo; v <= y_.hi + y_.step * 1e-6; v += y_.step) {
            const double y = at({x_.lo, v}).y();
            p.setPen(grid);
            p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
            p.setPen(ink);
            p.drawLine(QPointF(plot.left() - 5, y), QPointF(plot.left(), y));
            const QString label = number_text(v, y_.step);
            // Labels are right-aligned, ending 9 pixels left of the plot; half the capital height
            // centres them on their grid line.
            p.drawText(QPointF(plot.left() - 9 - metrics.horizontalAdvance(label),
                               y + metrics.capHeight() / 2),
                       label);
        }
        p.setPen(ink);
        p.drawRect(plot);
        p.drawText(QPointF(plot.center().x() - metrics.horizontalAdvance(text.x_label) / 2,
                           plot.bottom() + 12 + 2 * metrics.ascent()),
                   text.x_label);
        // After the turn by -90 degrees the text runs upwards, so its origin is set half its
        // length below the plot's centre. The restore is needed because everything drawn later
        // uses unrotated coordinates.
        p.save();
        p.translate(metrics.ascent() + 2,
                    plot.center().y() + metrics.horizontalAdvance(text.y_label) / 2);
        p.rotate(-90);
        p.drawText(QPointF(0, 0), text.y_label);
        p.restore();
    }

    // Uses the painter's current pen and brush, so set_marker must come first. The cross and the
    // saltire are bare lines and show through the pen alone.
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
        // QPen's default square cap would lengthen every dash by the pen's width and narrow the
        // gaps that tell the line styles apart.
        pen.setCapStyle(Qt::FlatCap);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
    }

    static void set_marker(QPainter& p, const SeriesStyle& style) {
        // The pen here is solid whatever the racer's line style, so a marker's outline is not
        // broken into dashes.
        p.setPen(QPen(style.colour, 1.5));
        p.setBrush(style.colour);
    }

    // A point above the scale, drawn at its top.
    struct Beyond {
        QPointF at;
        double value;
    };

    // The polyline gets exactly one pixel point per data point, so an index in line is also an
    // index in s.points. The steps below rely on that to find the real value of a point drawn at
    // the top.
    void draw_series(QPainter& p, const Series& s, std::vector<Beyond>& beyond) const {
        const SeriesStyle style = series_style(s.racer_no);
        QPolygonF line;
        std::vector<qsizetype> above;
        for (const QPointF& point : s.points) {
            // Before the append, the size is the index the point is about to get. A point exactly
            // at the top counts as within the scale.
            if (point.y() > y_.hi) above.push_back(line.size());
            line << at(QPointF(point.x(), std::min(point.y(), y_.hi)));
        }
        set_line(p, style);
        p.drawPolyline(line);
        set_marker(p, style);
        // Division rounded up: up to 30 points mark every one, while 61 give 3 and so mark every
        // third.
        const qsizetype every =
            std::max<qsizetype>(1, (line.size() + marked_points - 1) / marked_points);
        for (qsizetype i = 0; i < line.size(); ++i) {
            if (std::find(above.begin(), above.end(), i) != above.end()) continue;
            // Marks fall on the last point of each group, for 61 points at indices 2, 5 and so on
            // to 59; the series' final point is marked as well.
            if (i % every == every - 1 || i == line.size() - 1)
                draw_marker(p, line[i], style.marker);
        }
        // An arrow at the top edge, pointing up.
        const double r = marker_radius + 2;
        for (qsizetype i : above) {
            const QPointF c = line[i];
            // The centre lies on the plot's top edge, so the tip stands 6 pixels above it and the
            // notch in the base 2 pixels below.
            p.drawPolygon(QPolygonF{{c.x(), c.y() - r},
                                    {c.x() + r, c.y() + r},
                                    {c.x(), c.y() + r / 3},
                                    {c.x() - r, c.y() + r}});
            // The value comes from the data, since the height in line has already been cut to the
            // scale.
            beyond.push_back({c, s.points[i].y()});
        }
    }

    // Each point above the scale gets its real time under the top edge, the texts stacked
    // downwards where they would cover one another.
    void label_beyond(QPainter& p, std::vector<Beyond> beyond) const {
        // Labels of all racers are placed from left to right, so where two collide the one further
        // right moves down. The vector is this function's own copy, free to be reordered.
        std::sort(beyond.begin(), beyond.end(),
                  [](const Beyond& a, const Beyond& b) { return a.at.x() < b.at.x(); });
        const QFontMetricsF metrics(p.font());
        std::vector<QRectF> placed;
        p.setPen(Qt::black);
        for (const Beyond& b : beyond) {
            // The time is cut to hundredths, not rounded, in the manner of seconds_text: 45.678
            // gives "45,67".
            const QString label =
                QString::number(std::floor(b.value * 100) / 100, 'f', 2).replace('.', ',');
            const double width = metrics.horizontalAdvance(label);
            // Near the right edge the label is pulled left to end inside the plot.
            const double x = std::min(b.at.x() + marker_radius + 4, f_.plot.right() - width - 2);
            QRectF box(x, b.at.y() + marker_radius + 3, width, metrics.height());
            // Each turn moves the box down by one text height, past the finite set of placed
            // boxes, so the loop ends.
            while (std::any_of(placed.begin(), placed.end(),
                               [&](const QRectF& other) { return other.intersects(box); })) {
                box.translate(0, metrics.height());
            }
            placed.push_back(box);
            p.drawText(QPointF(box.left(), box.top() + metrics.ascent()), label);
        }
    }

    void draw_legend(QPainter& p, const std::vector<Series>& series) const {
        const QFontMetricsF metrics(p.font());
        for (std::size_t i = 0; i < series.size(); ++i) {
            const Series& s = series[i];
            // Entries fill a row before starting the next: with three columns, index 4 stands in
            // column 1 of row 1.
            const int column = static_cast<int>(i) % f_.legend_columns;
            const int row = static_cast<int>(i) / f_.legend_columns;
            const double x = f_.legend.x() + column * f_.legend_column;
            const double y = f_.legend.y() + row * f_.legend_row;
            const SeriesStyle style = series_style(s.racer_no);
            set_line(p, style);
            p.drawLine(QPointF(x, y), QPointF(x + 40, y));
            set_marker(p, style);
            draw_marker(p, QPointF(x + 20, y), style.marker);
            p.setPen(Qt::black);
            p.drawText(QPointF(x + 48, y + metrics.capHeight() / 2),
                       QStringLiteral("Гонщик %1").arg(s.racer_no));
        }
    }

    Axis x_, y_;
    Frame f_;
};

// Racers with laps, in racer-number order, each with its points.
std::vector<Series> collect(
    const protocol::ProtocolInput& input,
    const std::function<QPolygonF(const protocol::ProtocolRacer&)>& points) {
    std::vector<Series> series;
    const int32_t count = std::clamp(input.racer_count, 0, engine::racer_slots);
    for (int32_t k = 1; k <= count; ++k) {
        // A racer without laps gets neither a line nor a legend entry. lap_chart_cap relies on
        // this too, as it takes the maximum and the median of each series without checking for an
        // empty one.
        if (counted_laps(input.racers[k]) == 0) continue;
        series.push_back({k, points(input.racers[k])});
    }
    return series;
}

// With no points at all, lo and hi keep what the caller put in, which then serves as the range of
// an empty chart.
void bounds(const std::vector<Series>& series, QPointF& lo, QPointF& hi) {
    bool first = true;
    for (const Series& s : series) {
        for (const QPointF& point : s.points) {
            // The first point replaces the caller's defaults, so they do not stretch the range of
            // real data.
            if (first) lo = hi = point;
            first = false;
            lo = QPointF(std::min(lo.x(), point.x()), std::min(lo.y(), point.y()));
            hi = QPointF(std::max(hi.x(), point.x()), std::max(hi.y(), point.y()));
        }
    }
}

std::vector<Series> lap_series(const protocol::ProtocolInput& input) {
    return collect(input, [](const protocol::ProtocolRacer& r) {
        QPolygonF points;
        for (int32_t i = 1; i <= counted_laps(r); ++i) points << QPointF(i, r.lap_ms[i] / 1000.0);
        return points;
    });
}

}  // namespace

ChartSize chart_size(ChartLayout layout) {
    // Width and font size do not depend on the number of series, so 0 will do; the height can, and
    // is not returned.
    const Frame f = frame_for(layout, 0);
    return {f.width, f.font_px};
}

namespace {

// Needs at least one value. For an even count nth_element leaves the upper middle value in place
// and nothing larger before it, so the largest of those is the lower one: 30, 32, 35, 90 give (35
// + 32) / 2 = 33.5.
double median(std::vector<double> values) {
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    if (values.size() % 2 == 1) return *middle;
    return (*middle + *std::max_element(values.begin(), middle)) / 2;
}

}  // namespace

double lap_chart_cap(const protocol::ProtocolInput& input) {
    // Each racer's own median lap, then their median: a racer of many short laps counts as one.
    std::vector<double> medians;
    double longest = 0;
    for (const Series& s : lap_series(input)) {
        std::vector<double> laps;
        for (const QPointF& point : s.points) laps.push_back(point.y());
        longest = std::max(longest, *std::max_element(laps.begin(), laps.end()));
        medians.push_back(median(std::move(laps)));
    }
    if (medians.empty()) return 0;
    const double cap = lap_scale_median_times * median(std::move(medians));
    // 0 means no cap. With a cap of 60 s, a longest lap of 58 s leaves the scale to fit the data,
    // while one of 75 s sets its top at 60.
    return longest > cap ? cap : 0;
}

// The style follows from the racer's number alone, so a racer looks the same in both charts and
// their legends even when others are left out. Twelve is a multiple of the 4 lines and 6 markers,
// so racer 13 looks like racer 1 again. Numbers below 1 take the first style.
SeriesStyle series_style(int32_t racer_no) {
    const std::size_t i = static_cast<std::size_t>(std::max(racer_no - 1, 0));
    return {QColor::fromRgb(colours[i % colours.size()]), lines[i % lines.size()],
            markers[i % markers.size()]};
}

QByteArray lap_time_chart(const protocol::ProtocolInput& input, ChartLayout layout) {
    const std::vector<Series> series = lap_series(input);
    QPointF lo(1, 0), hi(2, 1);
    bounds(series, lo, hi);
    const double cap = lap_chart_cap(input);
    // Lowered before the axes are built, so one very long lap inflates neither the step nor the
    // margin below the fastest lap.
    if (cap > 0) hi.setY(cap);
    // The laps begin at 1; the times keep a margin below the fastest. A capped scale ends at the
    // cap itself, so the laps beyond it are just the ones marked.
    const Axis x = nice_axis(0, std::max(hi.x(), 2.0), true, 1);
    // The margin is 5% of the range: for laps of 30 to 50 s the lower bound is 29, the step comes
    // to 5 and the axis runs from 25 to 50.
    Axis y = nice_axis(std::max(0.0, lo.y() - (hi.y() - lo.y()) * 0.05), hi.y(), false);
    if (cap > 0) y.hi = cap;
    return Chart(x, y, frame_for(layout, series.size()))
        .draw({QStringLiteral("Время кругов"), QStringLiteral("Круг"),
               QStringLiteral("Время круга, с")},
              series);
}

QByteArray race_chart(const protocol::ProtocolInput& input, ChartLayout layout) {
    const std::vector<Series> series = collect(input, [](const protocol::ProtocolRacer& r) {
        QPolygonF points;
        const std::vector<int64_t> at = crossings_from_start(r);
        // The index is the number of laps done at that moment; entry 0 is the start, so each line
        // begins at the origin.
        for (std::size_t i = 0; i < at.size(); ++i)
            points << QPointF(static_cast<double>(at[i]) / 60'000.0, static_cast<double>(i));
        return points;
    });
    QPointF lo(0, 0), hi(1, 1);
    bounds(series, lo, hi);
    // Both axes start from zero, so only hi is used. Times may need fractional ticks, while laps
    // are held to whole steps.
    const Axis x = nice_axis(0, hi.x(), true);
    const Axis y = nice_axis(0, hi.y(), true, 1);
    return Chart(x, y, frame_for(layout, series.size()))
        .draw({QStringLiteral("Ход гонки"), QStringLiteral("Время гонки, мин"),
               QStringLiteral("Круги")},
              series);
}

}  // namespace results
