/*
 * Keeps the board's labels in proportion as its window changes size. The free functions do the
 * arithmetic on outer sizes and the class applies it. capture() must run first: it stores the base
 * size and label slots and installs the event filter, which then lays the labels out on each
 * resize or state change and, in a normal window, corrects the form's size. Labels are scaled from
 * the captured values, not their current ones, so rounding errors do not build up.
 */
#include "board/scaling.h"

#include <QEvent>
#include <QLabel>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <limits>

namespace scaling {

// Ties go to even: 2.5 gives 2 and 3.5 gives 4. NaN is handled first because it fails both range
// comparisons below and would reach the cast.
int32_t round_half_even(double value) {
    if (std::isnan(value)) return 0;
    // The default rounding mode rounds to nearest with ties to even.
    const double rounded = std::nearbyint(value);
    // Out-of-range values, infinities included, are caught before the cast, whose result would be
    // undefined for them.
    if (rounded <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    if (rounded >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(rounded);
}

namespace {

QSize scaled_base(int32_t base_width, int32_t base_height, double ratio) {
    return QSize(round_half_even(base_width * ratio), round_half_even(base_height * ratio));
}

}  // namespace

double fitting_ratio(int32_t base_width, int32_t base_height, QSize limit) {
    if (base_width <= 0 || base_height <= 0 || limit.width() <= 0 || limit.height() <= 0) return 0;
    const double ratio = std::min(static_cast<double>(limit.width()) / base_width,
                                  static_cast<double>(limit.height()) / base_height);
    return std::max(1.0, ratio);
}

// The proposed width is ignored once there is a base. With base 600x400, a proposed height of 500
// gives ratio 1.25 and 750x500; a limit of 690x1000 caps the ratio at 1.15 and gives 690x460.
QSize scaled_outer_size(int32_t base_width, int32_t base_height, QSize proposed, QSize limit) {
    if (base_height <= 0) return proposed;
    const double ratio = static_cast<double>(proposed.height()) / base_height;
    const double largest = fitting_ratio(base_width, base_height, limit);
    if (largest > 0 && ratio > largest) return scaled_base(base_width, base_height, largest);
    return scaled_base(base_width, base_height, ratio);
}

// Unlike fitting_ratio(), this may go below 1: for base 600x400, an imposed 1920x1080 gives ratio
// 2.7 and 1620x1080, while 300x400 gives 0.5 and 300x200.
QSize fitted_outer_size(int32_t base_width, int32_t base_height, QSize imposed) {
    if (base_width <= 0 || base_height <= 0) return imposed;
    const double ratio = std::min(static_cast<double>(imposed.width()) / base_width,
                                  static_cast<double>(imposed.height()) / base_height);
    return scaled_base(base_width, base_height, ratio);
}

int32_t scale_value(int32_t width, int32_t saved, int32_t base_width) {
    if (base_width <= 0) return saved;
    // 64 bits keep the product from overflowing; 750 x 13 over a base of 600 is 16.25 and rounds
    // to 16.
    const int64_t product = static_cast<int64_t>(width) * saved;
    return round_half_even(static_cast<double>(product) / base_width);
}

LabelSlot scale_slot(const LabelSlot& saved, int32_t width, int32_t base_width) {
    return LabelSlot{
        scale_value(width, saved.font_points, base_width),
        scale_value(width, saved.height, base_width), scale_value(width, saved.width, base_width),
        scale_value(width, saved.top, base_width), scale_value(width, saved.left, base_width)};
}

// Qt reports -1 for whichever of the two sizes was not set, so the sign picks the branch; 16
// pixels at 96 dpi make 12 points.
int32_t font_points(double point_size, int pixel_size, int dots_per_inch) {
    if (point_size > 0) return round_half_even(point_size);
    if (pixel_size <= 0 || dots_per_inch <= 0) return 0;
    return round_half_even(pixel_size * 72.0 / dots_per_inch);
}

QSize outer_size(const QWidget* form) {
    return form->size() + QSize(frame_width, frame_height);
}

}  // namespace scaling

ProportionalScaling::ProportionalScaling(QObject* parent) : QObject(parent) {}

void ProportionalScaling::capture(QWidget* form) {
    if (form == nullptr || form_ != nullptr) return;
    form_ = form;
    const QSize outer = scaling::outer_size(form);
    base_height_ = outer.height();
    base_width_ = outer.width();

    int index = 0;
    for (QObject* child : form->children()) {
        auto* control = qobject_cast<QWidget*>(child);
        // Non-widget children and windows of their own take no slot. Buttons do take one, but its
        // values stay zero and lay_out_labels() passes over it.
        if (control == nullptr || control->isWindow()) continue;
        // The board has far fewer controls; any beyond the table stay unscaled.
        if (index == scaling::slot_count) break;
        controls_[index] = control;
        if (const auto* label = qobject_cast<QLabel*>(control)) {
            const QFont font = label->font();
            slots_[index] = scaling::LabelSlot{
                scaling::font_points(font.pointSizeF(), font.pixelSize(), label->logicalDpiY()),
                label->height(), label->width(), label->y(), label->x()};
        }
        ++index;
    }
    form->installEventFilter(this);
}

void ProportionalScaling::FormCanResize(int& new_width, int& new_height) {
    const QSize size = scaling::scaled_outer_size(base_width_, base_height_,
                                                  QSize(new_width, new_height), screen_limit());
    new_width = size.width();
    new_height = size.height();
    lay_out_labels(new_width);
}

QSize ProportionalScaling::lay_out_within(QSize imposed) {
    const QSize size = scaling::fitted_outer_size(base_width_, base_height_, imposed);
    lay_out_labels(size.width());
    return size;
}

// An empty size means no limit: fitting_ratio() then returns 0 and scaled_outer_size() skips its
// cap.
QSize ProportionalScaling::screen_limit() const {
    if (form_ == nullptr) return {};
    const QScreen* screen = form_->screen();
    return screen != nullptr ? screen->availableGeometry().size() : QSize();
}

void ProportionalScaling::lay_out_labels(int32_t width) {
    if (base_width_ <= 0) return;
    // Unused entries and labels since destroyed read as null, and buttons fail the cast, so all of
    // these are skipped.
    for (int index = 0; index < scaling::slot_count; ++index) {
        auto* label = qobject_cast<QLabel*>(controls_[index].data());
        if (label == nullptr) continue;
        const scaling::LabelSlot scaled = scaling::scale_slot(slots_[index], width, base_width_);
        QFont font = label->font();
        // Qt rejects point sizes below 1, which strong shrinking could round to.
        font.setPointSize(std::max(1, scaled.font_points));
        label->setFont(font);
        label->setGeometry(scaled.left, scaled.top, scaled.width, scaled.height);
    }
}

bool ProportionalScaling::eventFilter(QObject* watched, QEvent* event) {
    // A state change can come before or after the resize that goes with it;
    // either lays the board out for the size and state the window has then.
    // The size is the window's own: a maximising resize can carry the old one.
    if (watched != form_) return false;
    if (event->type() != QEvent::Resize && event->type() != QEvent::WindowStateChange) return false;
    const QSize client = form_->size();
    int width = client.width() + scaling::frame_width;
    int height = client.height() + scaling::frame_height;

    // A maximised or full-screen window's size belongs to the window manager;
    // on a screen narrower than the board the width ratio is the smaller one,
    // and the whole board stays inside the window.
    if (form_->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) {
        // Only the labels move here; the returned board size is not applied to the window.
        lay_out_within(QSize(width, height));
        return false;
    }
    FormCanResize(width, height);
    const QSize wanted(width - scaling::frame_width, height - scaling::frame_height);
    // resize() can send another Resize event through this filter, so acting only on a difference
    // is what ends the chain.
    if (wanted != client) form_->resize(wanted);
    return false;
}
