// The arithmetic that gives a substitute face the laid-out line box and digit width.
#include "board/line_box.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using line_box::FaceMetrics;

// Ascent, descent and digit width as fractions of the pixel size: at 44 px, 1.100 gives 48.4,
// rounded to 48, and 0.310 gives 13.64, rounded to 14.
constexpr FaceMetrics heavy{1.100, 0.310, 0.667};

TEST(LaidOutMetrics, KnowsOnlyTheFamiliesWhoseSubstitutesMeasureDifferently) {
    // A family without an entry gives null, so the pointer is asserted before it is read.
    const FaceMetrics* black = line_box::laid_out_metrics("Arial Black");
    ASSERT_NE(black, nullptr);
    EXPECT_DOUBLE_EQ(black->ascent, 1.100);
    EXPECT_DOUBLE_EQ(black->descent, 0.310);
    // Compares pointers, not values: another spelling of the case has to lead to the same entry.
    EXPECT_EQ(line_box::laid_out_metrics("arial black"), black);
    EXPECT_EQ(line_box::laid_out_metrics("Arial"), nullptr);
    // The time labels' bitmap face: 13 + 3 px at 13 px, wider digits than its substitute's.
    const FaceMetrics* bitmap = line_box::laid_out_metrics("ms sans serif");
    ASSERT_NE(bitmap, nullptr);
    // The used face has its baseline at 12 in a line of 15. One pixel on top moves the baseline to
    // 13 and makes the height 16, so nothing is left for the bottom.
    EXPECT_EQ(line_box::margins_for(*bitmap, 13, {12, 15}), QMargins(0, 1, 0, 0));
    EXPECT_GT(line_box::figure_stretch(*bitmap, 0.556), 125);
    // The whole name has to match; a known name at the start is not enough.
    EXPECT_EQ(line_box::laid_out_metrics("Arial Blackish"), nullptr);
    EXPECT_EQ(line_box::laid_out_metrics(""), nullptr);
}

// The used face is given as ascent and line height, in pixels, so its descent is the difference:
// {41, 52} has 11.
struct MarginCase {
    const char* name;
    int pixel_size;
    line_box::UsedFace used;
    int baseline;  // from the top of the box
    int height;    // the whole box
};
// GoogleTest finds this through the argument's type, so it stays in the same namespace as the
// struct; failures then show the case's name.
void PrintTo(const MarginCase& c, std::ostream* out) {
    *out << c.name;
}

class Margins : public testing::TestWithParam<MarginCase> {};

TEST_P(Margins, GiveTheLaidOutBaselineAndHeight) {
    const MarginCase& c = GetParam();
    const QMargins m = line_box::margins_for(heavy, c.pixel_size, c.used);
    EXPECT_EQ(m.left(), 0);
    EXPECT_EQ(m.right(), 0);
    // The top margin alone sets the baseline and the bottom one fills up the height. For
    // lap_counter, 48 - 41 gives 7 on top, and 62 - 7 - 52 leaves 3 below.
    EXPECT_EQ(m.top() + c.used.ascent, c.baseline);
    EXPECT_EQ(m.top() + c.used.line_height + m.bottom(), c.height);
}

// The laid-out ascent and descent round each on their own: 44 px gives
// 48 + 14 (not round(62.04) + anything), 53 px 58 + 16, 32 px 35 + 10.
INSTANTIATE_TEST_SUITE_P(BoardSizes, Margins,
                         testing::Values(MarginCase{"lap_counter", 44, {41, 52}, 48, 62},
                                         MarginCase{"clock", 53, {49, 62}, 58, 74},
                                         MarginCase{"separator", 32, {30, 38}, 35, 45},
                                         MarginCase{"lap_counter_doubled", 88, {82, 103}, 97, 124},
                                         MarginCase{"already_alike", 44, {48, 62}, 48, 62}),
                         [](const testing::TestParamInfo<MarginCase>& info) {
                             // Becomes part of the test's name, so case names are unique and hold
                             // just letters, digits and underscores.
                             return std::string(info.param.name);
                         });

struct TallCase {
    const char* name;
    line_box::UsedFace used;
    QMargins expected;
};
void PrintTo(const TallCase& c, std::ostream* out) {
    *out << c.name;
}

class TallerUsedFace : public testing::TestWithParam<TallCase> {};

// Margins don't go below zero, and the two sides are settled separately. Against 48 + 14, {50, 58}
// has ascent enough but a descent of 8, so 6 go below; {41, 60} lacks 7 above, while its descent
// of 19 needs nothing.
TEST_P(TallerUsedFace, KeepsItsOwnBoxWhereItIsTaller) {
    EXPECT_EQ(line_box::margins_for(heavy, 44, GetParam().used), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TallerUsedFace,
    testing::Values(TallCase{"taller_ascent", {50, 64}, QMargins(0, 0, 0, 0)},
                    TallCase{"taller_ascent_short_descent", {50, 58}, QMargins(0, 0, 0, 6)},
                    TallCase{"deeper_descent", {41, 60}, QMargins(0, 7, 0, 0)}),
    [](const testing::TestParamInfo<TallCase>& info) { return std::string(info.param.name); });

struct StretchCase {
    const char* name;
    double used_advance;
    int expected;
};
void PrintTo(const StretchCase& c, std::ostream* out) {
    *out << c.name;
}

class FigureStretch : public testing::TestWithParam<StretchCase> {};

// The stretch is a percentage, laid-out width over used width: 0.667 / 0.696 rounds to 96, 0.667 /
// 0.620 to 108. Results stay within 75 and 135, so 1.5, which would give 44, ends at 75. A width
// of zero or less can't be divided by sensibly and gives 100, no stretch.
TEST_P(FigureStretch, GivesTheLaidOutDigitWidth) {
    EXPECT_EQ(line_box::figure_stretch(heavy, GetParam().used_advance), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, FigureStretch,
                         testing::Values(StretchCase{"wider_substitute", 0.696, 96},
                                         StretchCase{"narrower_substitute", 0.620, 108},
                                         StretchCase{"same_width", 0.667, 100},
                                         StretchCase{"far_too_wide_is_bounded", 1.5, 75},
                                         StretchCase{"far_too_narrow_is_bounded", 0.3, 135},
                                         StretchCase{"no_advance", 0.0, 100},
                                         StretchCase{"negative", -0.7, 100}),
                         [](const testing::TestParamInfo<StretchCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
