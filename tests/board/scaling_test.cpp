/*
 * Checks the board's scaling in three stages that share one base, an outer size of 587 x 349,
 * which is a client size of 579 x 315 plus the window frame. Parameterised suites first feed plain
 * numbers to the free functions for rounding, window sizes, label values and font points.
 * BoardForm then builds an unshown form, captures it and calls FormCanResize directly, reading the
 * labels back as LabelSlot values. ShownBoard shows the same form and really resizes it, so the
 * answer has to come through the event loop. Capture precedes both kinds of resize; without it
 * sizes are expected back unchanged.
 */
#include "board/scaling.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <climits>
#include <cmath>
#include <iomanip>
#include <memory>
#include <ostream>
#include <sstream>
#include <vector>

namespace {

using scaling::LabelSlot;

// ---- arithmetic ----

struct RoundCase {
    double value;
    int32_t expected;
};

// 2.5 becomes "2_5", -1.5 "minus_1_5", 1e12 "1000000000000".
std::string round_case_name(double value) {
    if (std::isnan(value)) return "not_a_number";
    std::ostringstream text;
    // The sign is left to the "minus_" prefix, because gtest allows only letters, digits and
    // underscores in a parameter name. Two values that differ only beyond the fourth decimal would
    // get the same name, which gtest rejects.
    text << std::fixed << std::setprecision(4) << std::fabs(value);
    std::string digits = text.str();
    // The decimal point stops the trimming, so the zeros of a whole number survive: "2.5000"
    // becomes "2.5", while "1000000000000.0000" becomes "1000000000000." and loses its point in
    // the next step.
    digits.erase(digits.find_last_not_of('0') + 1);
    if (digits.back() == '.') digits.pop_back();
    for (char& c : digits) {
        if (c == '.') c = '_';
    }
    return (value < 0 ? "minus_" : "") + digits;
}

class RoundHalfEven : public testing::TestWithParam<RoundCase> {};

TEST_P(RoundHalfEven, Rounds) {
    EXPECT_EQ(scaling::round_half_even(GetParam().value), GetParam().expected) << GetParam().value;
}

// Ties go to the even neighbour, so 0.5 and -0.5 both give 0 and 2.5 gives 2, while 2.5001 is no
// tie and gives 3. Values outside int32_t are held at its ends, and NaN gives 0.
INSTANTIATE_TEST_SUITE_P(Values, RoundHalfEven,
                         testing::Values(RoundCase{0.5, 0}, RoundCase{1.5, 2}, RoundCase{2.5, 2},
                                         RoundCase{3.5, 4}, RoundCase{-0.5, 0}, RoundCase{-1.5, -2},
                                         RoundCase{-2.5, -2}, RoundCase{2.4999, 2},
                                         RoundCase{2.5001, 3}, RoundCase{840.97, 841},
                                         RoundCase{1e12, INT32_MAX}, RoundCase{-1e12, INT32_MIN},
                                         RoundCase{std::nan(""), 0}),
                         [](const testing::TestParamInfo<RoundCase>& info) {
                             return round_case_name(info.param.value);
                         });

struct OuterCase {
    const char* name;
    QSize proposed;
    QSize expected;
};
// gtest finds PrintTo through the namespace of the parameter type and uses it in failure messages;
// without it the struct would be printed as raw bytes.
void PrintTo(const OuterCase& c, std::ostream* out) {
    *out << c.name;
}

class OuterSize : public testing::TestWithParam<OuterCase> {};

// The proposed width has no say. A height of 500 gives 500 x 587 / 349 = 840.97, so 841, whether
// the request was 587, 800 or 1000 wide.
TEST_P(OuterSize, WidthFollowsHeight) {
    EXPECT_EQ(scaling::scaled_outer_size(587, 349, GetParam().proposed), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Board, OuterSize,
    testing::Values(OuterCase{"creation", {587, 349}, {587, 349}},
                    OuterCase{"creation_height_wider", {700, 349}, {587, 349}},
                    OuterCase{"double", {1174, 698}, {1174, 698}},
                    OuterCase{"double_from_narrow", {600, 698}, {1174, 698}},
                    OuterCase{"height_500", {587, 500}, {841, 500}},
                    OuterCase{"width_only_at_500", {1000, 500}, {841, 500}},
                    OuterCase{"width_only_narrower_at_500", {800, 500}, {841, 500}},
                    OuterCase{"height_350", {587, 350}, {589, 350}},
                    OuterCase{"height_1000", {587, 1000}, {1682, 1000}}),
    [](const testing::TestParamInfo<OuterCase>& info) { return std::string(info.param.name); });

// A request whose board the screen's available area cannot show gets the
// largest board that it can, in the same proportions; smaller requests keep
// the height rule exactly.
struct LimitCase {
    const char* name;
    QSize proposed;
    // The outer size the board may fill; a default-constructed QSize sets no limit.
    QSize limit;
    QSize expected;
};
void PrintTo(const LimitCase& c, std::ostream* out) {
    *out << c.name;
}

class LimitedOuterSize : public testing::TestWithParam<LimitCase> {};

TEST_P(LimitedOuterSize, NeverOutgrowsTheScreen) {
    const LimitCase& c = GetParam();
    EXPECT_EQ(scaling::scaled_outer_size(587, 349, c.proposed, c.limit), c.expected);
}

// The limit acts only when the board given by the height rule would not fit. On a screen 1280 wide
// a height of 761 needs 1279.96, rounded to 1280, and is granted; 762 needs 1281.64 and falls back
// to the largest board that fits.
INSTANTIATE_TEST_SUITE_P(
    Screens, LimitedOuterSize,
    testing::Values(LimitCase{"doubled_fits", {587, 698}, {1920, 1200}, {1174, 698}},
                    LimitCase{"height_500_fits", {587, 500}, {1280, 1024}, {841, 500}},
                    // 1280 / 587 < 1024 / 349: the width binds; 349 x 2.1806 = 761.02.
                    LimitCase{"height_32767_on_1280x1024", {587, 32767}, {1280, 1024}, {1280, 761}},
                    // 1920 / 587 < 1200 / 349 as well: 349 x 3.2709 = 1141.53.
                    LimitCase{
                        "height_32767_on_1920x1200", {587, 32767}, {1920, 1200}, {1920, 1142}},
                    // A wide screen: the height binds.
                    LimitCase{"height_2000_on_3840x1080", {587, 2000}, {3840, 1080}, {1817, 1080}},
                    LimitCase{"just_inside", {587, 761}, {1280, 1024}, {1280, 761}},
                    LimitCase{"one_pixel_beyond", {587, 762}, {1280, 1024}, {1280, 761}},
                    // Never below the creation size, where the minimum size holds it anyway.
                    LimitCase{"screen_smaller_than_the_board", {587, 698}, {500, 300}, {587, 349}},
                    LimitCase{"no_limit", {587, 32767}, {}, {55112, 32767}}),
    [](const testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

// Without a base size there are no proportions, so the request comes back whole even though it
// exceeds the limit. fitting_ratio answers 0 both for a missing base and for a default-constructed
// limit.
TEST(LimitedOuterSize, BeforeTheCaptureThereIsNothingToLimit) {
    EXPECT_EQ(scaling::scaled_outer_size(0, 0, {640, 32767}, {1280, 1024}), QSize(640, 32767));
    EXPECT_EQ(scaling::fitting_ratio(0, 0, {1280, 1024}), 0);
    EXPECT_EQ(scaling::fitting_ratio(587, 349, {}), 0);
}

// A size the window manager imposes: the smaller ratio, so the whole board
// shows; on a screen wider than the board that is the height's, as the
// height rule gives.
struct FitCase {
    const char* name;
    QSize imposed;
    QSize expected;
};
void PrintTo(const FitCase& c, std::ostream* out) {
    *out << c.name;
}

class FittedOuterSize : public testing::TestWithParam<FitCase> {};

// For 1024 x 768 the ratios are 1024 / 587 = 1.744 and 768 / 349 = 2.201. The width's is smaller,
// so the width is kept and the height becomes 349 x 1024 / 587 = 608.82, rounded to 609. The
// creation size is no lower bound here: 400 x 349 gives 400 x 238.
TEST_P(FittedOuterSize, TakesTheSmallerRatio) {
    const QSize fitted = scaling::fitted_outer_size(587, 349, GetParam().imposed);
    EXPECT_EQ(fitted, GetParam().expected);
    // Rounding can go up, as 1816.504 does to 1817 at a height of 1080, so the result is also
    // checked against the imposed size itself.
    EXPECT_LE(fitted.width(), GetParam().imposed.width());
    EXPECT_LE(fitted.height(), GetParam().imposed.height());
}

INSTANTIATE_TEST_SUITE_P(
    Screens, FittedOuterSize,
    testing::Values(FitCase{"four_by_three", {1024, 768}, {1024, 609}},
                    FitCase{"five_by_four", {1280, 1024}, {1280, 761}},
                    FitCase{"sixteen_by_ten", {1920, 1200}, {1920, 1142}},
                    // Wider than the board: the height binds, as in a normal resize.
                    FitCase{"sixteen_by_nine", {1920, 1080}, {1817, 1080}},
                    FitCase{"the_base_itself", {587, 349}, {587, 349}},
                    FitCase{"smaller_than_the_base", {400, 349}, {400, 238}}),
    [](const testing::TestParamInfo<FitCase>& info) { return std::string(info.param.name); });

TEST(FittedOuterSize, BeforeTheCaptureComesBackUnchanged) {
    EXPECT_EQ(scaling::fitted_outer_size(0, 0, {1024, 768}), QSize(1024, 768));
}

// One missing side is enough: the base height is the divisor of the width calculation, so 587 x 0
// passes the request through just as 0 x 0 does.
TEST(OuterSize, PassesThroughBeforeTheCapture) {
    EXPECT_EQ(scaling::scaled_outer_size(0, 0, QSize(640, 480)), QSize(640, 480));
    EXPECT_EQ(scaling::scaled_outer_size(587, 0, QSize(123, 45)), QSize(123, 45));
}

// A value saved at the capture is scaled by width / base_width, both of them outer widths, and
// rounded half to even.
struct ValueCase {
    const char* name;
    int32_t width;
    int32_t saved;
    int32_t base_width;
    int32_t expected;
};
void PrintTo(const ValueCase& c, std::ostream* out) {
    *out << c.name;
}

class ScaleValue : public testing::TestWithParam<ValueCase> {};

TEST_P(ScaleValue, ScalesBySavedValue) {
    const ValueCase& c = GetParam();
    EXPECT_EQ(scaling::scale_value(c.width, c.saved, c.base_width), c.expected);
}

// A left of 385 at 841 gives 385 x 841 / 587 = 551.59, so 552. Tiny base widths produce exact
// ties: 5 x 1 / 2 = 2.5 goes down to 2 and 3 x 1 / 2 = 1.5 goes up to 2. With a base width of 0
// the saved value is returned as it is.
INSTANTIATE_TEST_SUITE_P(
    Values, ScaleValue,
    testing::Values(
        ValueCase{"left_385_at_841", 841, 385, 587, 552},
        ValueCase{"top_35_at_841", 841, 35, 587, 50}, ValueCase{"font_12_at_841", 841, 12, 587, 17},
        ValueCase{"font_33_at_841", 841, 33, 587, 47},
        ValueCase{"left_97_doubled", 1174, 97, 587, 194},
        ValueCase{"font_12_doubled", 1174, 12, 587, 24},
        ValueCase{"unchanged_at_base", 587, 529, 587, 529},
        ValueCase{"zero_stays_zero", 841, 0, 587, 0}, ValueCase{"half_down_to_even", 5, 1, 2, 2},
        ValueCase{"half_up_to_even", 3, 1, 2, 2}, ValueCase{"negative_half_to_even", 5, -1, 2, -2},
        // 2^31 - 1 times itself needs the exact 64-bit product.
        ValueCase{"product_beyond_int32", INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
        ValueCase{"product_beyond_int32_half", 100000, 100000, 200000, 50000},
        ValueCase{"before_capture", 841, 385, 0, 385}),
    [](const testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.name); });

// The five results all differ, so two fields swapped inside scale_slot would show. The order in a
// LabelSlot is points, height, width, top, left, which is not the order of a QRect.
TEST(ScaleSlot, ScalesEveryFieldInItsPlace) {
    const LabelSlot scaled = scaling::scale_slot(LabelSlot{10, 16, 44, 35, 385}, 841, 587);
    EXPECT_EQ(scaled.font_points, 14);
    EXPECT_EQ(scaled.height, 23);
    EXPECT_EQ(scaled.width, 63);
    EXPECT_EQ(scaled.top, 50);
    EXPECT_EQ(scaled.left, 552);
}

struct PointsCase {
    int pixels;
    int32_t points;
};

class PixelsToPoints : public testing::TestWithParam<PointsCase> {};

// A point is 1/72 inch, so at 96 dpi the points are pixels x 72 / 96: 9 px is 6.75, rounded to 7,
// and 27 px is 20.25, rounded to 20. The -1 is what QFont::pointSizeF returns for a font set in
// pixels.
TEST_P(PixelsToPoints, At96Dpi) {
    EXPECT_EQ(scaling::font_points(-1, GetParam().pixels, 96), GetParam().points);
}

INSTANTIATE_TEST_SUITE_P(BoardFonts, PixelsToPoints,
                         testing::Values(PointsCase{9, 7}, PointsCase{13, 10}, PointsCase{16, 12},
                                         PointsCase{27, 20}, PointsCase{32, 24}, PointsCase{44, 33},
                                         PointsCase{48, 36}, PointsCase{53, 40}),
                         [](const testing::TestParamInfo<PointsCase>& info) {
                             return std::to_string(info.param.pixels) + "_px";
                         });

// A point size that is present is taken whatever the dpi; pixels are converted only when it is
// missing, and with neither the result is 0.
TEST(FontPoints, PointSizeWinsAndOtherDpiConverts) {
    EXPECT_EQ(scaling::font_points(17.0, -1, 96), 17);
    EXPECT_EQ(scaling::font_points(-1, 16, 120), 10);  // 9.6
    EXPECT_EQ(scaling::font_points(-1, -1, 96), 0);
}

// ---- on a window ----

struct LabelSetup {
    const char* name;
    QRect geometry;
    int pixel_size;
    bool hidden;
};

// A small board: labels of the sizes the scoreboard uses, one hidden, a
// button, and a non-widget child that must not take a slot.
const std::vector<LabelSetup> board_labels = {
    {"Label2", {48, 4, 9, 19}, 16, false},         // 12 pt
    {"LCDLabel1", {8, 16, 90, 62}, 44, false},     // 33 pt
    {"Label47", {385, 35, 44, 16}, 13, false},     // 10 pt
    {"Label3", {166, 250, 171, 56}, 48, true},     // 36 pt, hidden
    {"LCDLabel31", {168, 238, 72, 74}, 53, false}  // 40 pt
};

// The form is never shown here, so tests call FormCanResize themselves and read the labels
// straight afterwards.
class BoardForm : public testing::Test {
  protected:
    void SetUp() override {
        form = std::make_unique<QWidget>();
        form->resize(579, 315);
        // QWidget::resize keeps to this minimum. Its height is the creation height, so the form
        // cannot become lower than it was created, while its width leaves room to ask for a
        // narrower one.
        form->setMinimumSize(525, 315);
        for (const LabelSetup& setup : board_labels) {
            // The form owns the label as its parent and deletes it.
            auto* label = new QLabel("00", form.get());
            label->setObjectName(setup.name);
            QFont font("Arial");
            font.setPixelSize(setup.pixel_size);
            label->setFont(font);
            label->setGeometry(setup.geometry);
            label->setVisible(!setup.hidden);
            // The plain QObject lands between the third and fourth labels in the child list, so a
            // capture that counted it would shift Label3 and LCDLabel31 by one slot. The
            // std::string makes this a comparison of texts, not of pointers.
            if (setup.name == std::string("Label47")) new QObject(form.get());
        }
        button = new QPushButton("?", form.get());
        button->setGeometry(416, 280, 33, 27);
        // Capture comes last because it records the children as they are at this moment. It is
        // also the only call that ties the scaler to the form, so it is what makes later resizes
        // of the shown form snap.
        scaler.capture(form.get());
    }

    // Returns null for an unknown name. The tests use the result directly, so the name must be one
    // from board_labels.
    QLabel* label(const char* name) const { return form->findChild<QLabel*>(name); }

    // Points, height, width, top, left as the label has them now.
    static LabelSlot now(const QLabel* label) {
        // A font set in pixels reports a point size of -1, and one set in points a pixel size of
        // -1. Passing both to font_points makes labels comparable before scaling, when they are
        // set in pixels, and after it, when they are set in points.
        const QFont font = label->font();
        return LabelSlot{
            scaling::font_points(font.pointSizeF(), font.pixelSize(), label->logicalDpiY()),
            label->height(), label->width(), label->y(), label->x()};
    }

    std::unique_ptr<QWidget> form;
    QPushButton* button = nullptr;
    // Declared after the form, so it is destroyed first, while the form still exists.
    ProportionalScaling scaler;
};

}  // namespace

namespace scaling {
// Stands in namespace scaling because gtest finds it through LabelSlot's own namespace; from the
// anonymous namespace it would not be found and slots would be printed as bytes.
std::ostream& operator<<(std::ostream& out, const LabelSlot& s) {
    return out << "{pt " << s.font_points << ", h " << s.height << ", w " << s.width << ", top "
               << s.top << ", left " << s.left << "}";
}
}  // namespace scaling

namespace {

TEST_F(BoardForm, CaptureTakesOuterSizeAndLabelSlotsInChildOrder) {
    EXPECT_EQ(scaler.base_width(), 587);
    EXPECT_EQ(scaler.base_height(), 349);
    // Child widgets: the five labels, then the button; the plain QObject takes no slot.
    EXPECT_EQ(scaler.slot(0), (LabelSlot{12, 19, 9, 4, 48}));
    EXPECT_EQ(scaler.slot(1), (LabelSlot{33, 62, 90, 16, 8}));
    EXPECT_EQ(scaler.slot(2), (LabelSlot{10, 16, 44, 35, 385}));
    EXPECT_EQ(scaler.slot(3), (LabelSlot{36, 56, 171, 250, 166}));
    EXPECT_EQ(scaler.slot(4), (LabelSlot{40, 74, 72, 238, 168}));
    // The button counts as a child widget, but its slot keeps the default values.
    EXPECT_EQ(scaler.slot(5), LabelSlot{});
}

struct RequestCase {
    const char* name;
    QSize proposed;
    QSize granted;
    // The one label checked in this case; the slot expected for it follows.
    const char* label;
    LabelSlot expected;
};
void PrintTo(const RequestCase& c, std::ostream* out) {
    *out << c.name;
}

class BoardRequest : public BoardForm, public testing::WithParamInterface<RequestCase> {};

// FormCanResize takes the size by reference and replaces it with the granted one. The same call
// lays the labels out, so nothing has to be resized before they are read.
TEST_P(BoardRequest, GrantsTheProportionalSizeAndLaysTheLabelOut) {
    int width = GetParam().proposed.width();
    int height = GetParam().proposed.height();
    scaler.FormCanResize(width, height);
    EXPECT_EQ(QSize(width, height), GetParam().granted);
    EXPECT_EQ(now(label(GetParam().label)), GetParam().expected);
}

// At a width of 841 the 12 points of Label2 become 17.19, so 17, and its left of 48 becomes 68.77,
// so 69. Label3 is hidden and is scaled all the same, so it has the right place and size when it
// appears.
INSTANTIATE_TEST_SUITE_P(
    Requests, BoardRequest,
    testing::Values(
        RequestCase{"upper_time_at_500", {587, 500}, {841, 500}, "Label47", {14, 23, 63, 50, 552}},
        RequestCase{"number_at_500", {700, 500}, {841, 500}, "Label2", {17, 27, 13, 6, 69}},
        RequestCase{
            "lap_counter_at_500", {841, 500}, {841, 500}, "LCDLabel1", {47, 89, 129, 23, 11}},
        RequestCase{
            "hidden_finish_at_500", {587, 500}, {841, 500}, "Label3", {52, 80, 245, 358, 238}},
        RequestCase{"number_doubled", {587, 698}, {1174, 698}, "Label2", {24, 38, 18, 8, 96}},
        RequestCase{
            "clock_doubled", {2000, 698}, {1174, 698}, "LCDLabel31", {80, 148, 144, 476, 336}},
        RequestCase{
            "upper_time_at_creation", {900, 349}, {587, 349}, "Label47", {10, 16, 44, 35, 385}}),
    [](const testing::TestParamInfo<RequestCase>& info) { return std::string(info.param.name); });

// At 96 dpi 17 points are 22.67 pixels, drawn as 23. The two asserts pin the point size and the
// dpi first, since the pixel height follows from both.
TEST_F(BoardForm, ScaledPointSizeIsDrawnAtItsPixelHeight) {
    int width = 587, height = 500;
    scaler.FormCanResize(width, height);
    const QLabel* number = label("Label2");
    ASSERT_EQ(number->font().pointSize(), 17);
    ASSERT_EQ(number->logicalDpiY(), 96);
    EXPECT_EQ(QFontInfo(number->font()).pixelSize(), 23);
}

// Labels are scaled from the captured slots, not from their present values, so rounding cannot add
// up. Label47 has 10 points, 14 at a width of 841; going on from 14 to the width of 624 would give
// 10.39, so 10, where the captured size gives 10.63, so 11.
TEST_F(BoardForm, BackToTheCreationHeightRestoresEveryLabelExactly) {
    std::vector<LabelSlot> at_creation;
    for (const LabelSetup& setup : board_labels) at_creation.push_back(now(label(setup.name)));
    for (const int height : {500, 371, 698, 349}) {
        // Fresh variables for each round, because FormCanResize overwrites both arguments.
        int width = 587;
        int h = height;
        scaler.FormCanResize(width, h);
    }
    for (size_t i = 0; i < board_labels.size(); ++i)
        EXPECT_EQ(now(label(board_labels[i].name)), at_creation[i]) << board_labels[i].name;
}

TEST_F(BoardForm, ButtonsAreNotTouched) {
    int width = 587, height = 698;
    scaler.FormCanResize(width, height);
    EXPECT_EQ(button->geometry(), QRect(416, 280, 33, 27));
    // The button was given no font of its own, so it must still have the form's.
    EXPECT_EQ(button->font(), form->font());
}

// raise() moves a widget to the end of its parent's child list. A slot looked up by the present
// position would then give Label2 the values of another label, so each slot has to stay with the
// label it was captured from.
TEST_F(BoardForm, RestackingDoesNotMoveASlotToAnotherLabel) {
    label("Label2")->raise();  // now last among the children
    int width = 587, height = 698;
    scaler.FormCanResize(width, height);
    EXPECT_EQ(now(label("Label2")), (LabelSlot{24, 38, 18, 8, 96}));
    EXPECT_EQ(now(label("Label47")), (LabelSlot{20, 32, 88, 70, 770}));
}

TEST(ProportionalScaling, RequestBeforeTheCapturePassesThrough) {
    ProportionalScaling scaler;
    int width = 640, height = 480;
    scaler.FormCanResize(width, height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
}

// There are three labels more than the table has slots. A height of 698 doubles the board, so the
// last label with a slot goes from (10, 20, 30, 40) to (20, 40, 60, 80), and the first one without
// a slot keeps its geometry.
TEST(ProportionalScaling, ControlsBeyondTheTableStayUnscaled) {
    QWidget form;
    form.resize(579, 315);
    std::vector<QLabel*> labels;
    for (int i = 0; i < scaling::slot_count + 3; ++i) {
        auto* label = new QLabel("0", &form);
        label->setGeometry(10, 20, 30, 40);
        labels.push_back(label);
    }
    ProportionalScaling scaler;
    scaler.capture(&form);
    int width = 587, height = 698;
    scaler.FormCanResize(width, height);
    EXPECT_EQ(labels[scaling::slot_count - 1]->geometry(), QRect(20, 40, 60, 80));
    EXPECT_EQ(labels[scaling::slot_count]->geometry(), QRect(10, 20, 30, 40));
}

// ---- a shown window, resized as the window system would ----

class ShownBoard : public BoardForm {
  protected:
    // The form is already captured when it is shown, so the events of showing it meet a working
    // scaler.
    void SetUp() override {
        BoardForm::SetUp();
        form->show();
        QApplication::processEvents();
    }
    // Takes an outer size, while QWidget::resize sets the client size, so the frame is taken off
    // first: 841 x 500 becomes 833 x 466. The events are processed before returning, so a test
    // reads the size after any snap.
    void resize_outer(int width, int height) {
        form->resize(width - scaling::frame_width, height - scaling::frame_height);
        QApplication::processEvents();
    }
    QSize outer() const { return scaling::outer_size(form.get()); }
};

// The created size already has the board's proportions, so the first resize event on showing must
// change nothing.
TEST_F(ShownBoard, ShowingKeepsTheCreationLayout) {
    EXPECT_EQ(outer(), QSize(587, 349));
    EXPECT_EQ(label("Label47")->geometry(), QRect(385, 35, 44, 16));
}

TEST_F(ShownBoard, TallerWindowSnapsToItsWidthAndScalesTheLabels) {
    resize_outer(587, 500);
    EXPECT_EQ(outer(), QSize(841, 500));
    EXPECT_EQ(now(label("Label47")), (LabelSlot{14, 23, 63, 50, 552}));
    EXPECT_EQ(now(label("Label3")), (LabelSlot{52, 80, 245, 358, 238}));
    // Scaling a hidden label must not show it.
    EXPECT_FALSE(label("Label3")->isVisible());
}

// The height alone decides, so at an unchanged height the window returns to the width it had,
// whether it was pulled wider or narrower. The last two steps do the same at the creation height.
TEST_F(ShownBoard, SideEdgeAloneSnapsBack) {
    resize_outer(587, 500);
    resize_outer(1000, 500);
    EXPECT_EQ(outer(), QSize(841, 500));
    resize_outer(700, 500);
    EXPECT_EQ(outer(), QSize(841, 500));
    resize_outer(700, 349);
    EXPECT_EQ(outer(), QSize(587, 349));
    resize_outer(900, 349);
    EXPECT_EQ(outer(), QSize(587, 349));
    EXPECT_EQ(label("Label47")->geometry(), QRect(385, 35, 44, 16));
}

// The tests' screen is 1920 x 1200, narrower than the board's proportions.
TEST_F(ShownBoard, AHugeRequestGetsTheLargestBoardTheScreenCanShow) {
    // The numbers below hold for this screen only. A height of 1200 would need a width of 2018, so
    // the screen's width binds and the height is 349 x 1920 / 587 = 1141.53, rounded to 1142.
    ASSERT_EQ(form->screen()->availableGeometry().size(), QSize(1920, 1200));
    resize_outer(587, 32767);
    EXPECT_EQ(outer(), QSize(1920, 1142));
    EXPECT_EQ(now(label("Label47")), (LabelSlot{33, 52, 144, 114, 1259}));
    // The limit leaves nothing behind: the next request follows the height rule again.
    resize_outer(587, 500);
    EXPECT_EQ(outer(), QSize(841, 500));
}

// A maximised window keeps the size the platform gave it instead of snapping, and the labels take
// the smaller ratio, which leaves space unused in the other direction.
TEST_F(ShownBoard, MaximisedOnANarrowScreenKeepsEveryLabelInside) {
    form->showMaximized();
    // The window state may change only after showMaximized has returned, so it is waited for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->windowState() & Qt::WindowMaximized; }));
    QApplication::processEvents();
    const QSize client = form->size();
    ASSERT_GT(client.width(), 1000) << "the platform did not maximise the window";
    // The screen is narrower than the board: the width's ratio is the smaller.
    const int width = client.width() + scaling::frame_width;
    // Compares width / 587 with height / 349, multiplied out to stay in whole numbers.
    ASSERT_LT(width * 349, (client.height() + scaling::frame_height) * 587);
    // Computed from the actual width, since the maximised size is the platform's choice.
    EXPECT_EQ(now(label("Label47")), scaling::scale_slot({10, 16, 44, 35, 385}, width, 587));
    for (const LabelSetup& setup : board_labels) {
        EXPECT_TRUE(QRect(QPoint(), client).contains(label(setup.name)->geometry())) << setup.name;
    }
    form->showNormal();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !(form->windowState() & Qt::WindowMaximized); }));
    resize_outer(587, 500);
    EXPECT_EQ(outer(), QSize(841, 500));
    EXPECT_EQ(now(label("Label47")), (LabelSlot{14, 23, 63, 50, 552}));
}

// Both sides change at once and the height still decides: 698 is twice 349, so the width of 1180
// becomes 1174 and the labels double, while the button keeps its size.
TEST_F(ShownBoard, CornerDragScalesTheWholeBoard) {
    resize_outer(1180, 698);
    EXPECT_EQ(outer(), QSize(1174, 698));
    EXPECT_EQ(now(label("Label2")), (LabelSlot{24, 38, 18, 8, 96}));
    EXPECT_EQ(button->size(), QSize(33, 27));
}

}  // namespace
