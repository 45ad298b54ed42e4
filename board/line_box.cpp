#include "board/line_box.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace line_box {

namespace {

// A heavy face: its line box is much taller than that of any free sans.
constexpr FaceMetrics arial_black{1.100, 0.310, 0.667};

// A bitmap face whose bold italic time labels were laid out 44 x 16 for
// "00,00" at 13 px: a line box of 13 + 3 px, and digits about 30 % wider than
// Liberation Sans's, which would draw them only 34 x 15. Its digit is the
// share of that box the layout gives a figure.
constexpr FaceMetrics ms_sans_serif{13.0 / 13, 3.0 / 13, 0.725};

// Arial is drawn in Liberation Sans, which keeps Arial's measures.
constexpr std::array<std::pair<const char*, FaceMetrics>, 2> laid_out_faces{{
    {"Arial Black", arial_black},
    {"MS Sans Serif", ms_sans_serif},
}};

// Outside this range a stretch would distort the digits more than a
// mismatched width does; the time labels need the most.
constexpr int min_stretch = 75;
constexpr int max_stretch = 135;

}  // namespace

const FaceMetrics* laid_out_metrics(const QString& family) {
    for (const auto& [name, metrics] : laid_out_faces) {
        if (family.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return &metrics;
    }
    return nullptr;
}

QMargins margins_for(const FaceMetrics& laid_out, int pixel_size, UsedFace used) {
    const int ascent = static_cast<int>(std::lround(laid_out.ascent * pixel_size));
    const int descent = static_cast<int>(std::lround(laid_out.descent * pixel_size));
    const int top = std::max(0, ascent - used.ascent);
    const int bottom = std::max(0, descent - (used.line_height - used.ascent));
    return QMargins(0, top, 0, bottom);
}

int figure_stretch(const FaceMetrics& laid_out, double used_figure_advance) {
    if (!(used_figure_advance > 0)) return 100;
    const double percent = 100.0 * laid_out.figure_advance / used_figure_advance;
    return std::clamp(static_cast<int>(std::lround(percent)), min_stretch, max_stretch);
}

}  // namespace line_box
