#include "board/line_box.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace line_box {

namespace {

// A heavy face: its line box is much taller than that of any free sans.
constexpr FaceMetrics arial_black{1.100, 0.310, 0.667};

// Arial and MS Sans Serif are drawn in Liberation Sans, which keeps Arial's
// measures; MS Sans Serif's own differ by a pixel at the board's size, which
// the layout's spacing absorbs.
constexpr std::array<std::pair<const char*, FaceMetrics>, 1> laid_out_faces{{
    {"Arial Black", arial_black},
}};

// Outside this range a stretch would distort the digits more than a
// mismatched width does.
constexpr int min_stretch = 80;
constexpr int max_stretch = 120;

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
