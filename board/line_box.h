#pragma once

#include <QMargins>
#include <QString>

// The board was laid out in faces that may be missing here. A label drawn in
// a substitute keeps the laid-out face's line box and digit width, so that its
// auto-sized box and the place of its digits stay those of the layout.
namespace line_box {

// A face's measures as fractions of its em.
struct FaceMetrics {
    double ascent;
    double descent;
    double figure_advance;  // digits share one advance, so a counter's width is a multiple of it
};

// The measures the board was laid out with for a family whose usual
// substitutes measure differently; nullptr when they measure alike.
const FaceMetrics* laid_out_metrics(const QString& family);

// The face actually drawn, at one size, in pixels.
struct UsedFace {
    int ascent;       // top of the line to the baseline
    int line_height;  // the height of one line of text as a label sizes itself
};

// Top and bottom margins that put the used face's baseline where the
// laid-out face has it and make the whole line box as high. The laid-out
// ascent and descent are rounded to pixels each on its own, as the layout's
// heights were. Never negative: a taller used face keeps its own box.
QMargins margins_for(const FaceMetrics& laid_out, int pixel_size, UsedFace used);

// The horizontal stretch, in percent, that gives a digit of the used face
// (advance as a fraction of its em) the laid-out face's advance.
int figure_stretch(const FaceMetrics& laid_out, double used_figure_advance);

}  // namespace line_box
