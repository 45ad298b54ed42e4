#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>
#include <array>
#include <cstdint>

class QWidget;

namespace scaling {

// The frame counted into the outer size: that of the window the board was
// laid out for at 96 dpi. The capture runs before the window is shown, when
// no window manager has told us its frame, and frames differ between window
// managers, so a fixed allowance keeps the arithmetic the same everywhere.
constexpr int frame_width = 8;
constexpr int frame_height = 34;

constexpr int slot_count = 120;

// One child control's saved values; only labels' slots are filled.
struct LabelSlot {
    int32_t font_points = 0;
    int32_t height = 0;
    int32_t width = 0;
    int32_t top = 0;
    int32_t left = 0;

    bool operator==(const LabelSlot&) const = default;
};

// Nearest integer, an exact half going to the even neighbour; saturated to
// the int32 range.
int32_t round_half_even(double value);

// The largest ratio at which the base size fits within `limit`, but never
// below 1: the board never becomes smaller than it was created, which its
// minimum size keeps anyway. 0 for an empty limit or before a capture.
double fitting_ratio(int32_t base_width, int32_t base_height, QSize limit);

// The outer size that belongs to a proposed outer height: the width follows
// the height in the proportions of the base. A height whose board would not
// fit within `limit` (the screen's available area) gives instead the largest
// board that does, in the same proportions; an empty limit limits nothing.
// Before a capture (base height 0) the proposal comes back unchanged.
QSize scaled_outer_size(int32_t base_width, int32_t base_height, QSize proposed,
                        QSize limit = QSize());

// The board that fits an outer size imposed by the window manager
// (maximised, full screen): the base scaled by the smaller of the width and
// height ratios, so that the whole board stays visible. Before a capture the
// imposed size comes back unchanged.
QSize fitted_outer_size(int32_t base_width, int32_t base_height, QSize imposed);

// saved scaled to the outer width: width x saved / base_width, the product
// exact, the division in floating point. Unchanged while base_width is 0.
int32_t scale_value(int32_t width, int32_t saved, int32_t base_width);

// Every value of a slot scaled to the outer width.
LabelSlot scale_slot(const LabelSlot& saved, int32_t width, int32_t base_width);

// A font's size in whole points: its point size when it has one, else its
// pixel size converted at the given dots per inch.
int32_t font_points(double point_size, int pixel_size, int dots_per_inch);

// The board's outer size: client size plus the fixed frame allowance.
QSize outer_size(const QWidget* form);

}  // namespace scaling

// Keeps a form's proportions: every size request takes the width that belongs
// to the requested height and rescales every label, font first, from the
// geometry captured at creation. Buttons are left alone.
class ProportionalScaling : public QObject {
    Q_OBJECT
  public:
    explicit ProportionalScaling(QObject* parent = nullptr);

    // The last step of the form's creation: saves the outer size and every
    // label's font size and geometry, and from then on follows the form's
    // size changes. Later captures are ignored: the reference is taken once.
    void capture(QWidget* form);

    // A size request in outer pixels: replaces the width by the one that
    // belongs to the height, and lays the labels out for that size. A board
    // too large for the available area of the form's screen gets the largest
    // size that fits it.
    void FormCanResize(int& new_width, int& new_height);

    // A size the window manager imposes (maximised, full screen), in outer
    // pixels: lays the labels out for the largest board that fits it, and
    // returns that board's outer size.
    QSize lay_out_within(QSize imposed);

    int32_t base_width() const { return base_width_; }
    int32_t base_height() const { return base_height_; }
    const scaling::LabelSlot& slot(int index) const {
        return slots_.at(static_cast<size_t>(index));
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void lay_out_labels(int32_t width);
    QSize screen_limit() const;

    QPointer<QWidget> form_;
    int32_t base_width_ = 0;
    int32_t base_height_ = 0;
    std::array<scaling::LabelSlot, scaling::slot_count> slots_{};
    // The controls in the slots' order, held so that a change of stacking
    // order, which reorders the children, never hands a slot to another control.
    std::array<QPointer<QWidget>, scaling::slot_count> controls_{};
};
