#include "board/board_label.h"

#include <QEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFontMetricsF>

#include "board/line_box.h"

namespace {

// Large enough that hinting does not round the measured advance noticeably.
constexpr int probe_pixel_size = 1024;

bool is_substituted(const QFont& font) {
    return QFontInfo(font).family().compare(font.family(), Qt::CaseInsensitive) != 0;
}

double figure_advance(const QFont& font) {
    QFont probe = font;
    probe.setStretch(QFont::Unstretched);
    probe.setPixelSize(probe_pixel_size);
    return QFontMetricsF(probe).horizontalAdvance(QLatin1Char('0')) / probe_pixel_size;
}

}  // namespace

BoardLabel::BoardLabel(QWidget* parent) : QLabel(parent) {}

void BoardLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) fit_laid_out_face();
}

void BoardLabel::fit_laid_out_face() {
    const QFont current = font();
    const line_box::FaceMetrics* laid_out = line_box::laid_out_metrics(current.family());
    if (laid_out == nullptr || !is_substituted(current)) {
        setContentsMargins(QMargins());
        return;
    }

    // The stretch depends on the faces only, not on the size: it is set once,
    // and the scaler's font changes, made on a copy of this font, keep it.
    const int stretch = line_box::figure_stretch(*laid_out, figure_advance(current));
    if (current.stretch() != stretch && !stretching_) {
        QFont stretched = current;
        stretched.setStretch(stretch);
        stretching_ = true;
        setFont(stretched);  // its font change fits the margins
        stretching_ = false;
        return;
    }

    const QFontMetrics metrics(current);
    // Measured as the label measures its own text, top-aligned, so the
    // margins add up to the laid-out height.
    const int flags = alignment() & ~(Qt::AlignVCenter | Qt::AlignHCenter);
    const int line_height = metrics.boundingRect(0, 0, 4096, 2000, flags, "0").height();
    setContentsMargins(line_box::margins_for(*laid_out, QFontInfo(current).pixelSize(),
                                             {metrics.ascent(), line_height}));
}
