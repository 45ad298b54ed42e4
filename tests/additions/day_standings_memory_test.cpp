// "Итоги дня" as a window: its size and maximised state remembered, Escape closes it, and the
// list of the day's races grows with it.
#include <QTableWidget>
#include <QTest>
#include <QWindow>

#include "additions/race_day/day_standings_window.h"
#include "additions/race_day/race_day.h"
#include "board/window_memory.h"
#include "tests/board/scoreboard_fixture.h"

namespace scoreboard_test {
namespace {

// The window is reached through the form's children, so the race day has to be installed on the
// form before a test opens it.
class StandingsWindowTest : public ScoreboardTest {
  protected:
    board::RaceDay* day = nullptr;

    void SetUp() override {
        ScoreboardTest::SetUp();
        day = board::install_race_day(*form, {});
    }
    // The lookup gives null when no such window hangs on the form, which is why a test checks the
    // pointer before relying on it.
    board::DayStandingsWindow* opened() {
        day->open_standings();
        return form->findChild<board::DayStandingsWindow*>();
    }
    // Waits 200 ms beyond the window memory's own settling time, so that the last resize or
    // maximising has been taken in before the next step.
    static void settle() { pump_for(WindowMemory::settle_ms + 200); }
};

TEST_F(StandingsWindowTest, ComesBackAtItsSizeAndMaximisedState) {
    board::DayStandingsWindow* window = opened();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->resize(900, 520);
    settle();
    window->close();
    {
        // A second window on the same race day has to learn its size from what was remembered. The
        // inner scope destroys it before the third is built.
        board::DayStandingsWindow again(*day, form.get());
        EXPECT_EQ(again.size(), QSize(900, 520));
        again.show();
        EXPECT_FALSE(again.isMaximized());
        again.showMaximized();
        settle();
        EXPECT_GT(again.width(), 900);
    }
    board::DayStandingsWindow third(*day, form.get());
    third.show();
    EXPECT_TRUE(third.isMaximized());
    third.showNormal();
    pump_for(50);
    // 900 by 520 is the size set by hand; the larger maximised one must not have replaced it.
    EXPECT_EQ(third.size(), QSize(900, 520)) << "the size from before the maximising";
}

TEST_F(StandingsWindowTest, EscapeClosesIt) {
    board::DayStandingsWindow* window = opened();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // The key goes to the native window, which exists once the window is exposed, hence the wait
    // before it.
    QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
    EXPECT_TRUE(pump_until([&] { return !window->isVisible(); }));
    day->open_standings();
    // The same pointer is used after closing, so Escape may hide the window but must not delete
    // it.
    EXPECT_TRUE(window->isVisible()) << "opened again as ever";
}

TEST_F(StandingsWindowTest, RaceListGrowsWithTheWindow) {
    board::DayStandingsWindow* window = opened();
    auto* races = window->findChild<QTableWidget*>(QStringLiteral("RacesOfDay"));
    ASSERT_NE(races, nullptr);
    window->resize(1000, 600);
    pump_for(20);
    const int small = races->height();
    window->resize(1000, 1100);
    pump_for(20);
    // The window gains 500 pixels of height, and more than 100 of them must reach the table.
    EXPECT_GT(races->height(), small + 100);
    EXPECT_GT(races->height(), 160) << "no longer held to a strip";
}

}  // namespace
}  // namespace scoreboard_test
