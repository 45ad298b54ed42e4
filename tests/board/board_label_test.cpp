// A board label in a substitute face: the laid-out line box and digit
// width, kept through every font change.
#include "board/board_label.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QLabel>
#include <cmath>
#include <ostream>

#include "tests/board/scoreboard_fixture.h"

namespace {

QFont bold_font(const char* family, int pixel_size) {
    QFont font(QString::fromUtf8(family));
    font.setPixelSize(pixel_size);
    font.setBold(true);
    return font;
}

// What a plain label makes of the same text and font.
QSize plain_size(const QFont& font, const QString& text) {
    QLabel plain(text);
    plain.setFont(font);
    return plain.sizeHint();
}

struct SubstituteCase {
    const char* name;
    const char* family;
    int pixel_size;
    bool italic;
    const char* text;
    int height;     // as laid out in the face it stands in for
    int max_width;  // the laid-out box the text must still fit
    double ascent;  // of the laid-out face, in ems
};
void PrintTo(const SubstituteCase& c, std::ostream* out) {
    *out << c.name;
}

class SubstituteFace : public testing::TestWithParam<SubstituteCase> {
  protected:
    void SetUp() override {
        font = bold_font(GetParam().family, GetParam().pixel_size);
        font.setItalic(GetParam().italic);
        if (QFontInfo(font).family().compare(GetParam().family, Qt::CaseInsensitive) == 0)
            GTEST_SKIP() << "the face itself is installed; nothing is substituted";
        label.setFont(font);
        QPalette palette = label.palette();
        palette.setColor(QPalette::WindowText, Qt::white);
        label.setPalette(palette);
        label.setText(QString::fromUtf8(GetParam().text));
        label.adjustSize();
    }
    QFont font;
    BoardLabel label;
};

TEST_P(SubstituteFace, TakesTheLaidOutHeightAndFitsTheLaidOutWidth) {
    EXPECT_EQ(label.height(), GetParam().height);
    EXPECT_LE(label.width(), GetParam().max_width);
    // Narrowed to the laid-out digits, not shrunk beyond them.
    EXPECT_GE(label.width(), GetParam().max_width - 4);
}

TEST_P(SubstituteFace, DigitsStandOnTheLaidOutBaseline) {
    // The digits alone: a comma reaches below the baseline.
    label.setText(label.text().remove(QLatin1Char(',')));
    const QRect ink = scoreboard_test::ink_rect(&label);
    ASSERT_FALSE(ink.isEmpty());
    const int baseline = static_cast<int>(std::lround(GetParam().ascent * GetParam().pixel_size));
    // Round digits overshoot the baseline by a pixel or so.
    EXPECT_GE(ink.bottom() + 1, baseline);
    EXPECT_LE(ink.bottom() + 1, baseline + 2);
    // Clear of the box below them, as in the laid-out face.
    EXPECT_LT(ink.bottom(), label.height() - 2);
}

INSTANTIATE_TEST_SUITE_P(
    BoardSizes, SubstituteFace,
    testing::Values(SubstituteCase{"lap_counter", "Arial Black", 44, false, "000", 62, 90, 1.100},
                    SubstituteCase{"clock", "Arial Black", 53, false, "00", 74, 72, 1.100},
                    SubstituteCase{"separator", "Arial Black", 32, false, ":", 45, 13, 1.100},
                    SubstituteCase{"time", "MS Sans Serif", 13, true, "00,00", 16, 44, 1.0}),
    [](const testing::TestParamInfo<SubstituteCase>& info) {
        return std::string(info.param.name);
    });

TEST(BoardLabelFont, MarginsFollowEveryChangeOfSize) {
    BoardLabel label;
    label.setText("000");
    label.setFont(bold_font("Arial Black", 44));
    if (QFontInfo(label.font()).family().compare("Arial Black", Qt::CaseInsensitive) == 0)
        GTEST_SKIP() << "the face itself is installed; nothing is substituted";
    label.adjustSize();
    ASSERT_EQ(label.height(), 62);

    // As the scaler does it: the same font, in points.
    QFont doubled = label.font();
    doubled.setPointSize(66);  // 88 px
    label.setFont(doubled);
    label.adjustSize();
    EXPECT_EQ(label.height(), 124);  // 97 + 27

    QFont back = label.font();
    back.setPointSize(33);
    label.setFont(back);
    label.adjustSize();
    EXPECT_EQ(label.height(), 62);
    EXPECT_EQ(label.font().family(), QStringLiteral("Arial Black"));
}

struct AlikeCase {
    const char* name;
    const char* family;
    int pixel_size;
};
void PrintTo(const AlikeCase& c, std::ostream* out) {
    *out << c.name;
}

class AlikeFace : public testing::TestWithParam<AlikeCase> {};

TEST_P(AlikeFace, IsLaidOutAsAPlainLabel) {
    const QFont font = bold_font(GetParam().family, GetParam().pixel_size);
    BoardLabel label;
    label.setFont(font);
    label.setText("00");
    EXPECT_EQ(label.sizeHint(), plain_size(font, "00"));
    EXPECT_EQ(label.contentsMargins(), QMargins());
    EXPECT_EQ(label.font().stretch(), font.stretch());
}

INSTANTIATE_TEST_SUITE_P(
    Families, AlikeFace,
    testing::Values(AlikeCase{"arial_by_its_metric_twin", "Arial", 53},
                    // The substitute itself, asked for by name, is no substitute.
                    AlikeCase{"dejavu_asked_for", "DejaVu Sans", 44}),
    [](const testing::TestParamInfo<AlikeCase>& info) { return std::string(info.param.name); });

TEST(BoardLabelFont, DropsTheMarginsWhenTheFamilyChanges) {
    BoardLabel label;
    label.setText("00");
    label.setFont(bold_font("Arial Black", 53));
    const QFont arial = bold_font("Arial", 53);
    label.setFont(arial);
    EXPECT_EQ(label.sizeHint(), plain_size(arial, "00"));
}

}  // namespace
