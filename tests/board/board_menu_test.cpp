// The board's own menu and the race's events that the additions follow.
#include "board/board_menu.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <vector>

#include "board/racer_menu.h"
#include "tests/board/scoreboard_fixture.h"

namespace scoreboard_test {
namespace {

class BoardMenuTest : public ScoreboardTest {
  protected:
    QMenu* board_menu() { return form->board_menu->menu(); }
    // The click goes to the form's window, with the point mapped into form coordinates, so Qt
    // itself finds the widget under it and raises the context menu event. The target only supplies
    // the coordinates; a widget lying on top of it would get the click instead.
    void right_click_at(QWidget* target, const QPoint& at) {
        QTest::mouseClick(form->windowHandle(), Qt::RightButton, {}, target->mapTo(form.get(), at));
        pump_for(10);
    }
    // A point of the board's black, left of the first panel's number.
    QPoint black_point() { return QPoint(2, 2); }
};

TEST_F(BoardMenuTest, WithoutItemsNothingOpens) {
    drive_to(Situation::running);
    right_click_at(form.get(), black_point());
    EXPECT_FALSE(board_menu()->isVisible());
    EXPECT_FALSE(form->racer_menu->menu()->isVisible());
}

TEST_F(BoardMenuTest, TheBlackOpensTheBoardMenuAndAPanelItsRacerMenu) {
    // The section and its one action are needed here, since the board menu stays closed while it
    // has no items.
    form->board_menu->begin_section(QStringLiteral("Проба"));
    board_menu()->addAction(QStringLiteral("Пункт"));
    drive_to(Situation::running);

    right_click_at(form.get(), black_point());
    EXPECT_TRUE(board_menu()->isVisible());
    EXPECT_FALSE(form->racer_menu->menu()->isVisible());
    // An open popup takes the next mouse click for itself, so the board menu has to be gone before
    // the panel is clicked.
    board_menu()->hide();
    pump_for(10);

    QLabel* laps = label("LCDLabel1");
    right_click_at(laps, laps->rect().center());
    EXPECT_TRUE(form->racer_menu->menu()->isVisible());
    EXPECT_FALSE(board_menu()->isVisible());
    form->racer_menu->menu()->hide();
    pump_for(10);
}

TEST_F(BoardMenuTest, StartButtonOpensIt) {
    form->board_menu->begin_section(QStringLiteral("Проба"));
    board_menu()->addAction(QStringLiteral("Пункт"));
    QPushButton* start = button("Button2");
    // Sent straight to the button, so this covers its handling of the event and not the search for
    // the widget under the mouse. The event carries the point twice, in the button's own
    // coordinates and in the screen's.
    QContextMenuEvent event(QContextMenuEvent::Mouse, start->rect().center(),
                            start->mapToGlobal(start->rect().center()));
    QApplication::sendEvent(start, &event);
    pump_for(10);
    EXPECT_TRUE(board_menu()->isVisible());
    board_menu()->hide();
}

TEST_F(BoardMenuTest, EventsFollowTheRaceInOrder) {
    std::vector<board::RaceEventKind> kinds;
    std::vector<int32_t> shown_racers;
    // Subscribed before the race is driven anywhere, or the armed and started events would be
    // missed.
    form->race_events.subscribe([&](const board::RaceEvent& event) {
        // Clock and places events are kept out of the list, so the fixed positions checked at the
        // end count the other kinds alone.
        if (event.kind == board::RaceEventKind::clock_shown ||
            event.kind == board::RaceEventKind::places_shown) {
            return;
        }
        kinds.push_back(event.kind);
        if (event.kind == board::RaceEventKind::racer_shown) shown_racers.push_back(event.racer);
    });
    drive_to(Situation::running);
    clock.set(form->race.race_start_ms.load() + 10'000);
    press_f_key(2);
    ASSERT_TRUE(pump_until([&] { return !shown_racers.empty(); }));
    EXPECT_EQ(shown_racers, std::vector<int32_t>{2});
    form->Button2->click();  // "СТОП"
    pump_for(10);
    // Guards the indexed reads below. The stop is looked for at the back, not at index 3, so
    // further events between the crossing and the stop do no harm.
    ASSERT_GE(kinds.size(), 4u);
    EXPECT_EQ(kinds[0], board::RaceEventKind::armed);
    EXPECT_EQ(kinds[1], board::RaceEventKind::started);
    EXPECT_EQ(kinds[2], board::RaceEventKind::racer_shown);
    EXPECT_EQ(kinds.back(), board::RaceEventKind::stopped);
}

}  // namespace
}  // namespace scoreboard_test
