// Snapping to the screen edges: the arithmetic on a table of frames, and the
// scoreboard that stands at an edge once it has come to rest near one.
#include "board/edge_snap.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <ostream>

#include "tests/board/scoreboard_fixture.h"

namespace {

// A screen of 1280 x 1024 whose available area leaves a 30 px panel at the top.
const QRect available(0, 30, 1280, 994);
constexpr QSize board(587, 349);

struct SnapCase {
    const char* name;
    QPoint from;
    QPoint to;
};
void PrintTo(const SnapCase& c, std::ostream* out) {
    *out << c.name;
}

class SnappedPosition : public testing::TestWithParam<SnapCase> {};

TEST_P(SnappedPosition, MovesOnlyTheEdgesThatEndedClose) {
    EXPECT_EQ(edge_snap::snapped_position(QRect(GetParam().from, board), available), GetParam().to);
}

// The right edge of the area is at 1280, the bottom at 1024: a frame at
// x = 693 ends exactly there, at y = 675 likewise.
INSTANTIATE_TEST_SUITE_P(Frames, SnappedPosition,
                         testing::Values(SnapCase{"far_from_every_edge", {300, 300}, {300, 300}},
                                         SnapCase{"left_within_10", {10, 300}, {0, 300}},
                                         SnapCase{"left_at_11_stays", {11, 300}, {11, 300}},
                                         SnapCase{"left_beyond_the_edge", {-8, 300}, {0, 300}},
                                         SnapCase{"left_11_beyond_stays", {-11, 300}, {-11, 300}},
                                         SnapCase{"top_under_the_panel", {300, 36}, {300, 30}},
                                         SnapCase{"top_over_the_panel", {300, 22}, {300, 30}},
                                         SnapCase{"right_within_10", {684, 300}, {693, 300}},
                                         SnapCase{"right_beyond_the_edge", {700, 300}, {693, 300}},
                                         SnapCase{"right_at_11_stays", {682, 300}, {682, 300}},
                                         SnapCase{"bottom_within_10", {300, 670}, {300, 675}},
                                         SnapCase{"bottom_beyond_the_edge", {300, 685}, {300, 675}},
                                         SnapCase{"corner_top_left", {4, 26}, {0, 30}},
                                         SnapCase{"corner_bottom_right", {698, 666}, {693, 675}},
                                         SnapCase{"already_at_the_edge", {0, 30}, {0, 30}}),
                         [](const testing::TestParamInfo<SnapCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(SnappedPosition, AFrameAsLargeAsTheAreaTakesTheNearerEdge) {
    const QRect area(0, 0, 600, 400);
    // 595 wide: its left edge 3 px from the area's, its right edge 2 px.
    EXPECT_EQ(edge_snap::snapped_position(QRect(3, 100, 595, 100), area), QPoint(5, 100));
    // Equally near: the left edge wins.
    EXPECT_EQ(edge_snap::snapped_position(QRect(2, 100, 596, 100), area), QPoint(0, 100));
    EXPECT_EQ(edge_snap::snapped_position(QRect(100, -4, 100, 396), area), QPoint(100, 0));
}

TEST(SnappedPosition, ADistanceOfItsOwnAndNoAreaAtAll) {
    EXPECT_EQ(edge_snap::snapped_position(QRect(20, 300, 587, 349), available, 20), QPoint(0, 300));
    EXPECT_EQ(edge_snap::snapped_position(QRect(20, 300, 587, 349), available, 0), QPoint(20, 300));
    EXPECT_EQ(edge_snap::snapped_position(QRect(5, 5, 587, 349), QRect()), QPoint(5, 5));
}

}  // namespace

namespace scoreboard_test {
namespace {

class EdgeSnap : public ScoreboardTest {
  protected:
    QRect area() const { return form->screen()->availableGeometry(); }
    bool at(QPoint position) {
        return pump_until([&] { return form->frameGeometry().topLeft() == position; });
    }
};

TEST_F(EdgeSnap, AMoveThatEndsNearTheLeftAndTopEdgesStandsAtThem) {
    const QRect a = area();
    form->move(a.left() + 7, a.top() + 9);
    EXPECT_TRUE(at(a.topLeft())) << "the board stands at " << form->x() << ", " << form->y();
}

TEST_F(EdgeSnap, AMoveThatEndsNearTheRightEdgeStandsAtIt) {
    const QRect a = area();
    const int right_aligned = a.x() + a.width() - form->frameGeometry().width();
    form->move(right_aligned + 6, a.top() + 100);
    EXPECT_TRUE(at(QPoint(right_aligned, a.top() + 100)));
}

TEST_F(EdgeSnap, AMoveFarFromTheEdgesStays) {
    const QPoint away = area().topLeft() + QPoint(40, 60);
    form->move(away);
    pump_for(2 * EdgeSnapping::settle_ms);
    EXPECT_EQ(form->frameGeometry().topLeft(), away);
}

// While the moves keep coming, as during a drag, the board is left where
// the last move put it; only the pause after them snaps it.
TEST_F(EdgeSnap, NothingSnapsWhileTheMovesKeepComing) {
    const QRect a = area();
    form->move(a.left() + 8, a.top() + 100);
    QApplication::processEvents();
    form->move(a.left() + 5, a.top() + 100);
    QApplication::processEvents();
    EXPECT_EQ(form->frameGeometry().topLeft(), QPoint(a.left() + 5, a.top() + 100));
    EXPECT_TRUE(at(QPoint(a.left(), a.top() + 100)));
}

}  // namespace
}  // namespace scoreboard_test
