// Where the board comes back on the next start: as it was left, inside the screen, and on the
// main screen when its own is gone.
#include "board/window_memory.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <memory>
#include <string>

#include "tests/board/scoreboard_fixture.h"

namespace {

using window_memory::placed_frame;
using window_memory::ScreenArea;

// The screens lie side by side: the projector begins at x = 1920, where the main one ends.
const std::vector<ScreenArea> two_screens{{"main", QRect(0, 0, 1920, 1160)},
                                          {"projector", QRect(1920, 0, 1024, 768)}};
const QSize board_minimum(533, 349);

// A remembered frame with the name of the screen it was on, and the frame expected back. `name`
// becomes part of the test's name, so it must be unique and hold just letters, digits and
// underscores.
struct PlaceCase {
    const char* name;
    QRect frame;
    const char* screen;
    QRect placed;
};

// A frame over an edge is pushed back by the least needed: 1500 + 800 passes 1920, so x becomes
// 1920 - 800 = 1120. An unknown screen name centres it on the main one instead: (1920 - 800) / 2 =
// 560 and (1160 - 500) / 2 = 330. The name decides, not the position: the frame at x = 2000 lies
// within the projector's area but is centred because "unplugged" isn't listed.
const PlaceCase place_cases[] = {
    {"as_left", QRect(100, 80, 800, 500), "main", QRect(100, 80, 800, 500)},
    {"on_the_projector", QRect(2000, 100, 800, 500), "projector", QRect(2000, 100, 800, 500)},
    {"over_the_right_edge", QRect(1500, 80, 800, 500), "main", QRect(1120, 80, 800, 500)},
    {"above_the_top", QRect(100, -40, 800, 500), "main", QRect(100, 0, 800, 500)},
    {"larger_than_the_projector", QRect(1950, 10, 1600, 1000), "projector",
     QRect(1920, 0, 1024, 768)},
    {"projector_gone_to_main", QRect(2000, 100, 800, 500), "unplugged", QRect(560, 330, 800, 500)},
    {"left_where_no_screen_is", QRect(5000, 3000, 800, 500), "main", QRect(1120, 660, 800, 500)},
    {"never_below_the_minimum", QRect(100, 80, 200, 100), "main", QRect(100, 80, 533, 349)},
};

class PlacedFrame : public ::testing::TestWithParam<PlaceCase> {};

// Works on made-up screens, so the result doesn't depend on the display the tests run on.
TEST_P(PlacedFrame, StaysInsideItsScreenOrComesToTheMainOne) {
    const PlaceCase& c = GetParam();
    EXPECT_EQ(placed_frame(c.frame, c.screen, two_screens, board_minimum), c.placed);
}

INSTANTIATE_TEST_SUITE_P(Frames, PlacedFrame, ::testing::ValuesIn(place_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Boards started one after the other with one scratch settings file.
class BoardPlace : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // Boards of earlier starts stay alive until here, so their workers are stopped together before
    // the vector destroys them.
    void TearDown() override {
        for (auto& b : boards) b->shutdown_workers();
    }

    // Each call opens the same file anew, which lets a test read what a board has saved or prepare
    // what the next one will find.
    std::unique_ptr<QSettings> settings() const {
        return std::make_unique<QSettings>(dir.filePath("board.ini"), QSettings::IniFormat);
    }
    // A new run's board, placed from the settings and shown.
    TForm1* start(bool* restored = nullptr) {
        // The place is restored before the board is shown, so it first appears where it belongs.
        // `memory` is then the new board's; the previous one can no longer be reached through it.
        boards.push_back(std::make_unique<TForm1>());
        TForm1* board = boards.back().get();
        memory = new WindowMemory(board, settings());
        const bool placed = memory->restore();
        if (restored != nullptr) *restored = placed;
        board->show();
        EXPECT_TRUE(scoreboard_test::pump_until([board] { return board->isVisible(); }));
        return board;
    }
    QRect available() const { return QGuiApplication::primaryScreen()->availableGeometry(); }

    QTemporaryDir dir;
    std::vector<std::unique_ptr<TForm1>> boards;
    WindowMemory* memory = nullptr;  // the last board's
};

TEST_F(BoardPlace, WithNothingRememberedTheBoardStartsWhereItWasMade) {
    // A board without any memory gives the geometry to compare with. It isn't in `boards`, so its
    // workers are stopped by hand.
    TForm1 unremembered;
    unremembered.show();
    ASSERT_TRUE(scoreboard_test::pump_until([&] { return unremembered.isVisible(); }));
    const QRect made = unremembered.geometry();
    unremembered.hide();
    unremembered.shutdown_workers();
    // Starts as true so that the false checked below can come only from `restore()`.
    bool restored = true;
    const TForm1* board = start(&restored);
    EXPECT_FALSE(restored);
    EXPECT_EQ(board->geometry(), made);
}

TEST_F(BoardPlace, AMovedAndResizedBoardComesBackAsItWasLeft) {
    TForm1* first = start();
    first->setGeometry(140, 90, 900, 520);  // the board keeps its proportions: a width of its own
    // Saved once the board has come to rest, with no exit: a killed run keeps it too.
    ASSERT_TRUE(scoreboard_test::pump_until(
        [this] { return settings()->contains(QStringLiteral("board/frame")); }));
    // Read back rather than assumed: the width may differ from the 900 asked for, so just the
    // corner and the height are checked against the request.
    const QRect left = first->geometry();
    ASSERT_EQ(left.topLeft(), QPoint(140, 90));
    ASSERT_EQ(left.height(), 520);
    const TForm1* second = start();
    EXPECT_EQ(second->geometry(), left);
    EXPECT_FALSE(second->isMaximized());
}

// The size from before has to survive beside the maximised flag, or leaving the maximised state
// after a restart would have no size to return to.
TEST_F(BoardPlace, AMaximisedBoardComesBackMaximisedWithItsSizeFromBefore) {
    TForm1* first = start();
    first->setGeometry(200, 150, 700, 420);
    // Lets the board settle on its proportions before its normal geometry is noted.
    scoreboard_test::pump_for(20);
    const QRect normal = first->geometry();
    first->showMaximized();
    ASSERT_TRUE(scoreboard_test::pump_until([first] { return first->isMaximized(); }));
    // Saves at once instead of waiting for the board to come to rest.
    memory->save();
    const TForm1* second = start();
    EXPECT_TRUE(second->isMaximized());
    EXPECT_EQ(second->normalGeometry(), normal);
}

TEST_F(BoardPlace, ABoardLeftOnAScreenThatIsGoneComesBackOnTheMainScreen) {
    {
        // The settings object ends with this block, so the values are written out before the board
        // reads them.
        const auto s = settings();
        s->setValue("board/frame", QRect(2300, 200, 800, 480));
        s->setValue("board/screen", "projector");
        s->setValue("board/maximised", false);
    }
    const TForm1* board = start();
    // The height is kept although the place is not; the width is left unchecked, as the board's
    // proportions may change it.
    EXPECT_EQ(board->height(), 480);
    EXPECT_TRUE(available().contains(board->frameGeometry())) << board->frameGeometry().x();
    EXPECT_EQ(board->screen(), QGuiApplication::primaryScreen());
}

TEST_F(BoardPlace, ABoardLargerThanTheScreenIsMadeToFit) {
    {
        const auto s = settings();
        s->setValue("board/frame", QRect(-100, -50, 4000, 3000));
        s->setValue("board/screen", QGuiApplication::primaryScreen()->name());
    }
    const TForm1* board = start();
    // The board keeps its proportions, so one direction may keep a margin.
    EXPECT_TRUE(available().contains(board->frameGeometry()));
    // A corner at the screen's own corner and a width over 1500 show that the board was cut to the
    // screen and not shrunk further. The display running the test must be wide enough for that.
    EXPECT_EQ(board->frameGeometry().topLeft(), available().topLeft());
    EXPECT_GT(board->width(), 1500);
}

}  // namespace
