// The scoreboard as created: every control's name, place, font, colour,
// background, visibility and text, the window itself and its buttons.
#include <QApplication>
#include <QFontInfo>
#include <QImage>
#include <QResizeEvent>
#include <QScreen>
#include <string>
#include <utility>
#include <vector>

#include "tests/board/scoreboard_fixture.h"

namespace scoreboard_test {
namespace {

constexpr QRgb yellow = qRgb(255, 255, 0);
constexpr QRgb lime = qRgb(0, 255, 0);
constexpr QRgb white = qRgb(255, 255, 255);
constexpr QRgb sky_blue = qRgb(166, 202, 240);

enum class Fit {
    exact,     // the substituted face keeps the laid-out box
    line_box,  // the substituted face keeps the laid-out height; the width within 2 px
    near,      // within 2 px: the face, or its metric twin, measures so
    // A caption wider than laid out: the face's own metrics cannot give the
    // laid-out width, so the height is near and the width the face's own.
    caption_by_its_face,
    box,  // a hidden label whose box is set, not sized to its text
};

struct LabelRow {
    std::string name;
    int left, top;
    const char* family;
    int pixel_size;
    bool bold, italic;
    QRgb colour;
    bool opaque;
    const char* text;
    bool visible;
    // The size laid out, and how closely the label at creation must match it.
    QSize laid_out;
    Fit fit = Fit::near;
    friend void PrintTo(const LabelRow& row, std::ostream* out) { *out << row.name; }
};

struct PanelRow {
    int racer;
    const char* number;
    int number_left, number_top;
    const char* counter;
    int counter_left, counter_top;
    const char* upper;
    int upper_left, upper_top;
    const char* lower;
    int lower_left, lower_top;
    const char* place;
    int place_left, place_top;
};

// clang-format off
const PanelRow panel_rows[] = {
    {1,  "Label2", 48, 4,    "LCDLabel1", 8, 16,    "Label35", 97, 35,  "Label36", 97, 51,  "LCDLabel48", 104, 8},
    {2,  "Label4", 192, 4,   "LCDLabel3", 152, 16,  "Label41", 241, 35, "Label42", 241, 51, "LCDLabel49", 248, 8},
    {3,  "Label6", 336, 4,   "LCDLabel5", 296, 16,  "Label47", 385, 35, "Label48", 385, 51, "LCDLabel50", 392, 8},
    {4,  "Label8", 480, 4,   "LCDLabel7", 440, 16,  "Label53", 529, 35, "Label54", 529, 51, "LCDLabel51", 536, 8},
    {5,  "Label10", 48, 68,  "LCDLabel9", 8, 80,    "Label59", 97, 99,  "Label60", 97, 115, "LCDLabel52", 104, 72},
    {6,  "Label12", 192, 70, "LCDLabel11", 152, 80, "Label37", 241, 99, "Label38", 241, 115, "LCDLabel53", 248, 72},
    {7,  "Label14", 336, 70, "LCDLabel13", 296, 80, "Label43", 385, 99, "Label44", 385, 115, "LCDLabel54", 392, 72},
    {8,  "Label16", 480, 70, "LCDLabel15", 440, 80, "Label49", 529, 99, "Label50", 529, 115, "LCDLabel55", 536, 72},
    {9,  "Label18", 48, 134, "LCDLabel17", 8, 146,  "Label55", 97, 163, "Label56", 97, 179, "LCDLabel56", 104, 136},
    {10, "Label20", 188, 134, "LCDLabel19", 152, 144, "Label61", 241, 163, "Label62", 241, 179, "LCDLabel57", 248, 136},
    {11, "Label22", 332, 132, "LCDLabel21", 296, 144, "Label39", 385, 163, "Label40", 385, 179, "LCDLabel58", 392, 136},
    {12, "Label24", 476, 132, "LCDLabel23", 440, 144, "Label45", 529, 163, "Label46", 529, 179, "LCDLabel59", 536, 136},
    {13, "Label26", 44, 204,  "LCDLabel25", 24, 216,  "Label51", 81, 235,  "Label52", 81, 251,  "LCDLabel60", 88, 208},
    {14, "Label28", 148, 204, "LCDLabel27", 128, 216, "Label57", 185, 235, "Label58", 185, 251, "LCDLabel61", 192, 208},
    {15, "Label30", 252, 204, "LCDLabel29", 232, 216, "Label63", 289, 235, "Label64", 289, 251, "LCDLabel62", 296, 208},
};
// clang-format on

std::vector<LabelRow> all_label_rows() {
    static const std::string numbers[] = {"",  "1", "2",  "3",  "4",  "5",  "6",  "7",
                                          "8", "9", "10", "11", "12", "13", "14", "15"};
    std::vector<LabelRow> rows;
    for (const PanelRow& p : panel_rows) {
        const bool shown = p.racer <= 12;
        const QSize number_box{p.racer < 10 ? 9 : 18, 19};
        // Hidden counters keep a box narrower than their text.
        const QSize counter_box = shown ? QSize(90, 62) : QSize(60, 62);
        const Fit counter_fit = shown ? Fit::line_box : Fit::box;
        // clang-format off
        rows.push_back({p.number, p.number_left, p.number_top, "Arial", 16, true, false, yellow,
                        true, numbers[p.racer].c_str(), shown, number_box});
        rows.push_back({p.counter, p.counter_left, p.counter_top, "Arial Black", 44, true, false,
                        lime, false, "000", shown, counter_box, counter_fit});
        rows.push_back({p.upper, p.upper_left, p.upper_top, "MS Sans Serif", 13, true, true, yellow,
                        true, "00,00", shown, {44, 16}, Fit::exact});
        rows.push_back({p.lower, p.lower_left, p.lower_top, "MS Sans Serif", 13, true, true, lime,
                        true, "00,00", shown, {44, 16}, Fit::exact});
        rows.push_back({p.place, p.place_left, p.place_top, "Arial", 27, true, false, sky_blue,
                        false, "00", shown, {30, 32}});
        // clang-format on
    }
    // clang-format off
    const LabelRow common[] = {
        {"Label65", 32, 226,     "Arial", 16, true, false, yellow, true,  "Быстрейший ", true, {97, 19}, Fit::caption_by_its_face},
        {"LCDLabel2", 54, 242,   "Arial", 53, true, false, yellow, false, "00", true, {58, 62}},
        {"Label32", 220, 226,    "Arial", 16, true, false, yellow, true,  "Время ", true, {43, 19}, Fit::caption_by_its_face},
        {"LCDLabel31", 168, 238, "Arial Black", 53, true, false, white, false, "00", true, {72, 74}, Fit::line_box},
        {"Label1", 243, 253,     "Arial Black", 32, true, false, white, true,   ":", true, {12, 45}, Fit::line_box},
        {"LCDLabel32", 256, 238, "Arial Black", 53, true, false, white, false, "00", true, {72, 74}, Fit::line_box},
        {"Label3", 166, 250,     "Arial", 48, true, false, white, true,  "ФИНИШ", false, {171, 56}, Fit::caption_by_its_face},
    };
    // clang-format on
    rows.insert(rows.end(), std::begin(common), std::end(common));
    return rows;
}

class LabelAtCreation : public ScoreboardTest, public ::testing::WithParamInterface<LabelRow> {};

TEST_P(LabelAtCreation, MatchesTheControlTable) {
    const LabelRow& row = GetParam();
    QLabel* l = label(row.name.c_str());
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->x(), row.left);
    EXPECT_EQ(l->y(), row.top);
    const QSize size = l->size();
    switch (row.fit) {
        case Fit::exact:
            EXPECT_EQ(size, row.laid_out);
            EXPECT_EQ(size, l->sizeHint()) << "sized to its text";
            break;
        case Fit::line_box:
            EXPECT_EQ(size.height(), row.laid_out.height());
            EXPECT_NEAR(size.width(), row.laid_out.width(), 2);
            EXPECT_EQ(size, l->sizeHint()) << "sized to its text";
            break;
        case Fit::near:
            EXPECT_NEAR(size.width(), row.laid_out.width(), 2);
            EXPECT_NEAR(size.height(), row.laid_out.height(), 2);
            EXPECT_EQ(size, l->sizeHint()) << "sized to its text";
            break;
        case Fit::caption_by_its_face: {
            EXPECT_NEAR(size.height(), row.laid_out.height(), 2);
            EXPECT_GT(size.width(), row.laid_out.width() + 2);
            // The face's own advances, as a plain label of the same font measures them.
            QLabel plain(l->text());
            plain.setFont(l->font());
            EXPECT_EQ(size, plain.sizeHint());
            break;
        }
        case Fit::box:
            EXPECT_EQ(size, row.laid_out);
            break;
    }
    EXPECT_EQ(l->font().family(), QString::fromUtf8(row.family));
    // Held in pixels or, once the scaling has set it, in points: the height drawn is what counts.
    EXPECT_EQ(QFontInfo(l->font()).pixelSize(), row.pixel_size);
    EXPECT_EQ(l->font().bold(), row.bold);
    EXPECT_EQ(l->font().italic(), row.italic);
    EXPECT_EQ(l->palette().color(QPalette::WindowText).rgb(), row.colour);
    EXPECT_EQ(l->autoFillBackground(), row.opaque);
    if (row.opaque) {
        EXPECT_EQ(l->palette().color(QPalette::Window).rgb(), qRgb(0, 0, 0));
    }
    EXPECT_EQ(l->text(), QString::fromUtf8(row.text));
    EXPECT_EQ(!l->isHidden(), row.visible);
    EXPECT_FALSE(l->wordWrap());
    EXPECT_TRUE(l->alignment() & Qt::AlignLeft);
}

INSTANTIATE_TEST_SUITE_P(EveryLabel, LabelAtCreation, ::testing::ValuesIn(all_label_rows()),
                         [](const auto& info) { return info.param.name; });

TEST_F(ScoreboardTest, HasExactlyTheTabledControls) {
    std::vector<LabelRow> rows = all_label_rows();
    EXPECT_EQ(form->findChildren<QLabel*>().size(), static_cast<qsizetype>(rows.size()));
    EXPECT_EQ(form->findChildren<QPushButton*>().size(), 6);
    qsizetype widgets = 0;
    for (QObject* child : form->children()) widgets += child->isWidgetType() ? 1 : 0;
    EXPECT_EQ(widgets, 88);
}

TEST_F(ScoreboardTest, FinishLabelLiesAboveTheClock) {
    const QObjectList children = form->children();
    const auto index = [&](const char* name) { return children.indexOf(label(name)); };
    EXPECT_GT(index("Label3"), index("LCDLabel31"));
    EXPECT_GT(index("Label3"), index("LCDLabel32"));
    EXPECT_GT(index("Label3"), index("Label1"));
    const QPoint clock_centre = label("LCDLabel31")->geometry().center();
    EXPECT_EQ(form->childAt(clock_centre), label("LCDLabel31"));
    label("Label3")->show();
    EXPECT_EQ(form->childAt(clock_centre), label("Label3"));
}

// The board at its creation size and scaled: the finish label hides the
// clock's digits and no opaque time label clips a lap counter's digits.
struct BoardSize {
    const char* name;
    QSize client;
};
void PrintTo(const BoardSize& size, std::ostream* out) {
    *out << size.name;
}

class BoardAtSize : public ScoreboardTest, public ::testing::WithParamInterface<BoardSize> {
  protected:
    void SetUp() override {
        ScoreboardTest::SetUp();
        if (HasFatalFailure()) return;
        form->resize(GetParam().client);
        pump_for(20);
        ASSERT_EQ(form->size(), GetParam().client);
    }

    // A child's ink in the board's coordinates.
    static QRect ink_on_board(QLabel* l) { return ink_rect(l).translated(l->pos()); }
};

TEST_P(BoardAtSize, FinishLabelCoversTheClockDigits) {
    const std::pair<const char*, const char*> clock_texts[] = {{"00", "00"}, {"47", "59"}};
    for (const auto& [minutes, seconds] : clock_texts) {
        SCOPED_TRACE(std::string(minutes) + ":" + seconds);
        form->ShowClock(minutes, seconds);
        label("Label3")->show();
        const QRect finish = label("Label3")->geometry();
        for (const char* name : {"LCDLabel31", "Label1", "LCDLabel32"}) {
            const QRect ink = ink_on_board(label(name));
            ASSERT_FALSE(ink.isEmpty()) << name;
            EXPECT_TRUE(finish.contains(ink))
                << name << " ink " << ink.top() << ".." << ink.bottom() << " finish "
                << finish.top() << ".." << finish.bottom();
        }
    }
}

TEST_P(BoardAtSize, LapCounterDigitsStayClearOfTheTimeLabels) {
    for (const char* laps : {"000", "888", "122"}) {
        for (int k = 1; k <= 12; ++k) {
            form->ShowRacer(k, laps, "88,88", "88,88");
            const TForm1::RacerPanel& panel = form->panels[k];
            const QRect ink = ink_on_board(panel.lap_counter);
            SCOPED_TRACE(std::string(laps) + " racer " + std::to_string(k));
            ASSERT_FALSE(ink.isEmpty());
            EXPECT_LT(ink.right(), panel.upper_time->x());
            EXPECT_LT(ink.right(), panel.lower_time->x());
            // Nor cut by the counter's own box.
            EXPECT_TRUE(QRect(QPoint(), panel.lap_counter->size())
                            .adjusted(1, 1, -1, -1)
                            .contains(ink_rect(panel.lap_counter)));
        }
    }
}

// The boxes the scaling saved are the laid-out ones: the time labels' 44 x 16
// and the hidden counters' 60 x 62, scaled by the board's width.
TEST_P(BoardAtSize, LaidOutBoxesScaleWithTheBoard) {
    const int factor = (GetParam().client.width() + 8) / 587;
    ASSERT_EQ((GetParam().client.width() + 8) % 587, 0);
    const std::pair<const char*, QRect> boxes[] = {
        {"Label35", {97, 35, 44, 16}},      {"Label46", {529, 179, 44, 16}},
        {"LCDLabel25", {24, 216, 60, 62}},  {"LCDLabel27", {128, 216, 60, 62}},
        {"LCDLabel29", {232, 216, 60, 62}},
    };
    for (const auto& [name, box] : boxes) {
        const QRect scaled(box.topLeft() * factor, box.size() * factor);
        EXPECT_EQ(label(name)->geometry(), scaled) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, BoardAtSize,
                         ::testing::Values(BoardSize{"creation", {579, 315}},
                                           BoardSize{"doubled", {1166, 664}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The tests' screen, 1920 x 1200, is narrower than the board's proportions:
// maximised, the board is laid out by the width's ratio and every label,
// the right-hand panels included, stays inside the window.
TEST_F(ScoreboardTest, MaximisedOnANarrowScreenShowsTheWholeBoard) {
    form->showMaximized();
    ASSERT_TRUE(pump_until([this] { return form->windowState() & Qt::WindowMaximized; }));
    pump_for(20);
    const QRect client(QPoint(), form->size());
    ASSERT_GT(client.width(), 1000) << "the platform did not maximise the window";
    for (QLabel* l : form->findChildren<QLabel*>()) {
        if (l->isHidden()) continue;
        EXPECT_TRUE(client.contains(l->geometry())) << l->objectName().toStdString();
    }
    // The right-most time label reaches close to the right edge: the board fills the width.
    EXPECT_GT(label("Label46")->geometry().right(), client.width() - 60);
}

// A size request far beyond the screen, as a window manager or a tool can
// send, gets the largest board the screen's available area can show.
TEST_F(ScoreboardTest, AHugeSizeRequestStopsAtTheScreen) {
    const QSize area = form->screen()->availableGeometry().size();
    form->resize(579, 32767);
    pump_for(20);
    const QSize outer = form->size() + QSize(8, 34);
    EXPECT_LE(outer.width(), area.width());
    EXPECT_LE(outer.height(), area.height());
    EXPECT_TRUE(outer.width() == area.width() || outer.height() == area.height())
        << "the largest board that fits, not a smaller one";
    // Still the board's proportions, to the rounding of each side.
    EXPECT_NEAR(outer.width(), 587.0 * outer.height() / 349, 1.0);
}

TEST_F(ScoreboardTest, WindowAsCreated) {
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Табло - Zelvar-Eco v0-2"));
    EXPECT_EQ(form->size(), QSize(579, 315));
    EXPECT_EQ(form->minimumSize(), QSize(525, 315));
    const Qt::WindowFlags flags = form->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::Window));
    EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowSystemMenuHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(form->palette().color(QPalette::Window).rgb(), qRgb(0, 0, 0));
    EXPECT_TRUE(form->autoFillBackground());
    EXPECT_EQ(form->font().family(), QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(form->font().pixelSize(), 9);
    EXPECT_FALSE(form->font().bold());
    EXPECT_EQ(form->palette().color(QPalette::WindowText).rgb(), qRgb(255, 0, 0));
}

struct ButtonRow {
    std::string name;
    int left, top, width, height;
    int pixel_size;
    bool bold;
    const char* caption;
    bool enabled;
    friend void PrintTo(const ButtonRow& row, std::ostream* out) { *out << row.name; }
};

// clang-format off
const ButtonRow button_rows[] = {
    {"Button2", 416, 224, 77, 25,  9,  false, "Старт",    true},
    {"Button3", 494, 224, 75, 25,  9,  false, "",         true},
    {"Button4", 512, 280, 57, 27,  13, true,  "Выход",    true},
    {"Button6", 450, 280, 61, 27,  9,  false, "Протокол", false},
    {"Button7", 416, 280, 33, 27,  9,  false, "?",        true},
    {"Button8", 416, 252, 153, 25, 9,  false, "",         false},
};
// clang-format on

class ButtonAtCreation : public ScoreboardTest, public ::testing::WithParamInterface<ButtonRow> {};

TEST_P(ButtonAtCreation, MatchesTheButtonTable) {
    const ButtonRow& row = GetParam();
    QPushButton* b = button(row.name.c_str());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->geometry(), QRect(row.left, row.top, row.width, row.height));
    EXPECT_EQ(b->font().family(), QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(b->font().pixelSize(), row.pixel_size);
    EXPECT_EQ(b->font().bold(), row.bold);
    EXPECT_EQ(b->palette().color(QPalette::Active, QPalette::ButtonText).rgb(), qRgb(255, 0, 0));
    EXPECT_EQ(b->palette().color(QPalette::Inactive, QPalette::ButtonText).rgb(), qRgb(255, 0, 0));
    // Disabled, the platform's own greyed text.
    EXPECT_EQ(b->palette().color(QPalette::Disabled, QPalette::ButtonText),
              QApplication::palette(b).color(QPalette::Disabled, QPalette::ButtonText));
    EXPECT_EQ(b->text(), QString::fromUtf8(row.caption));
    EXPECT_EQ(b->isEnabled(), row.enabled);
    EXPECT_FALSE(b->isHidden());
}

INSTANTIATE_TEST_SUITE_P(EveryButton, ButtonAtCreation, ::testing::ValuesIn(button_rows),
                         [](const auto& info) { return info.param.name; });

// Pixels of a button as drawn whose colour is the board's red, or near it.
int red_pixels(QWidget* widget) {
    const QImage image = widget->grab().toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 90 && c.blue() < 90) ++count;
        }
    }
    return count;
}

// As drawn, not only as the palette says: a live button's caption is red, a
// disabled one's is not, whatever the situation set.
TEST_F(ScoreboardTest, OnlyLiveButtonsDrawRedText) {
    drive_to(Situation::armed);
    // Armed: "СТАРТ!" is live; "Старт", "Выход" and "Протокол" are not.
    ASSERT_TRUE(button("Button8")->isEnabled());
    EXPECT_GT(red_pixels(button("Button8")), 10);
    EXPECT_GT(red_pixels(button("Button7")), 3);
    for (const char* name : {"Button2", "Button4", "Button6"}) {
        ASSERT_FALSE(button(name)->isEnabled()) << name;
        EXPECT_EQ(red_pixels(button(name)), 0) << name;
    }
    form->Button8->click();
    EXPECT_GT(red_pixels(button("Button2")), 10) << "the stop button is live";
    EXPECT_EQ(red_pixels(button("Button8")), 0);
}

TEST_F(ScoreboardTest, FocusMovesThroughTheButtonsInTheirOrder) {
    std::vector<QString> order;
    QWidget* w = button("Button2");
    for (int step = 0; step < 200 && order.size() < 6; ++step) {
        if (auto* b = qobject_cast<QPushButton*>(w)) order.push_back(b->objectName());
        w = w->nextInFocusChain();
    }
    const std::vector<QString> expected{"Button2", "Button3", "Button4",
                                        "Button6", "Button7", "Button8"};
    EXPECT_EQ(order, expected);
}

TEST_F(ScoreboardTest, ButtonsKeepSizeAndDistanceToTheLowerRightOnResize) {
    const std::vector<QRect> before = [&] {
        std::vector<QRect> r;
        for (const ButtonRow& row : button_rows) r.push_back(button(row.name.c_str())->geometry());
        return r;
    }();
    form->resize(900, 500);
    pump_for(20);
    const int w = form->width();
    const int h = form->height();
    ASSERT_NE(QSize(w, h), QSize(579, 315)) << "the window did not grow";
    for (std::size_t i = 0; i < std::size(button_rows); ++i) {
        const ButtonRow& row = button_rows[i];
        const QRect now = button(row.name.c_str())->geometry();
        SCOPED_TRACE(row.name);
        EXPECT_EQ(now.size(), before[i].size());
        EXPECT_EQ(w - (now.x() + now.width()), 579 - (row.left + row.width));
        EXPECT_EQ(h - (now.y() + now.height()), 315 - (row.top + row.height));
    }
}

}  // namespace
}  // namespace scoreboard_test
