#include "board/click_guard.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>

#include "engine/crossing_input.h"
#include "tests/board/scoreboard_fixture.h"

namespace {

using engine::RaceState;
using scoreboard_test::pump_for;
using scoreboard_test::pump_until;
using scoreboard_test::ScoreboardTest;
using scoreboard_test::Situation;

// Waits out the double-click interval, so the next click is an ordinary one.
void wait_past_double_click() {
    pump_for(QApplication::doubleClickInterval() + 50);
}

// A double click as a mouse gives it: press, release, double-click press and release, 120 ms
// apart by the events' own clock (the one QTest keeps; its single clicks stay 500 ms apart).
void double_click_at(QWidget* target) {
    const QPointF at = QRectF(target->rect()).center();
    const QPointF global = target->mapToGlobal(at);
    auto send = [&](QEvent::Type type, Qt::MouseButtons buttons, int after_ms) {
        QTest::lastMouseTimestamp += after_ms;
        QMouseEvent event(type, at, global, Qt::LeftButton, buttons, Qt::NoModifier);
        event.setTimestamp(static_cast<ulong>(QTest::lastMouseTimestamp));
        QApplication::sendEvent(target, &event);
    };
    send(QEvent::MouseButtonPress, Qt::LeftButton, 1);
    send(QEvent::MouseButtonRelease, Qt::NoButton, 1);
    send(QEvent::MouseButtonDblClick, Qt::LeftButton, 120);
    send(QEvent::MouseButtonRelease, Qt::NoButton, 1);
    QTest::lastMouseTimestamp += QTest::mouseDoubleClickInterval;
}

class CommandButton : public testing::Test {
  protected:
    void SetUp() override {
        button.show();
        QObject::connect(&button, &QPushButton::clicked, [this] { ++clicks; });
    }
    QPushButton button{"A"};
    int clicks = 0;
};

TEST_F(CommandButton, PressesRightAfterANewCommandAreDropped) {
    board::set_command_caption(&button, "B");
    EXPECT_EQ(button.text(), "B");
    QTest::mouseClick(&button, Qt::LeftButton);
    QTest::mouseDClick(&button, Qt::LeftButton);
    QTest::keyClick(&button, Qt::Key_Space);
    EXPECT_EQ(clicks, 0);

    wait_past_double_click();
    QTest::mouseClick(&button, Qt::LeftButton);
    QTest::keyClick(&button, Qt::Key_Space);
    EXPECT_EQ(clicks, 2);
}

TEST_F(CommandButton, TheSameCaptionAgainIsNoNewCommand) {
    board::set_command_caption(&button, "B");
    wait_past_double_click();
    board::set_command_caption(&button, "B");
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}

// A command that works longer than the double-click interval after it changed the caption (as
// the confirmation writes its files): the second click, waiting meanwhile, is still dropped, and
// a click after the interval works.
TEST_F(CommandButton, ASecondPressWaitingBehindALongCommandIsDropped) {
    const int interval = QApplication::doubleClickInterval();
    board::set_command_caption(&button, "A");  // guarded, as the board's buttons are from the start
    QObject::connect(&button, &QPushButton::clicked, [&] {
        const board::CommandHandling handling{&button};
        board::set_command_caption(&button, button.text() == "A" ? "B" : "A");
        QThread::msleep(static_cast<unsigned long>(interval) + 100);
    });
    double_click_at(&button);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(button.text(), "B");

    wait_past_double_click();
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(button.text(), "A");
}

// A handling that changes no command opens no window: the next press counts.
TEST_F(CommandButton, AHandlingThatChangesNothingDropsNothing) {
    board::set_command_caption(&button, "B");
    wait_past_double_click();
    { const board::CommandHandling handling{&button}; }
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}

TEST(DoubleClickInterval, DropsOnlyPressesInsideIt) {
    EXPECT_TRUE(board::drops_press(0, 400));
    EXPECT_TRUE(board::drops_press(399, 400));
    EXPECT_FALSE(board::drops_press(400, 400));
    EXPECT_FALSE(board::drops_press(-1, 400)) << "a clock that went back drops nothing";
}

// A race with laps on the board, run with real clicks on the buttons.
class BoardDoubleClick : public ScoreboardTest {
  protected:
    void run_with_laps() {
        drive_to(Situation::running);
        for (int lap = 1; lap <= 2; ++lap) {
            clock.advance(3000);
            engine::register_pass(form->race, 1);
            ASSERT_TRUE(pump_until([this, lap] { return racer(1).laps == lap; }));
        }
        wait_past_double_click();
    }
    void double_click(QPushButton* target) {
        double_click_at(target);
        pump_for(50);
    }
};

TEST_F(BoardDoubleClick, OnStopKeepsTheStoppedRaceAndALaterClickRestarts) {
    run_with_laps();
    double_click(form->Button2);
    EXPECT_EQ(form->race.race_state.load(), RaceState::race_stopped);
    EXPECT_EQ(form->Button2->text(), QString::fromUtf8("Рестарт"));
    EXPECT_EQ(racer(1).laps, 2);
    EXPECT_EQ(text("LCDLabel1"), QStringLiteral("002"));

    wait_past_double_click();
    QTest::mouseClick(form->Button2, Qt::LeftButton);
    EXPECT_EQ(form->race.race_state.load(), RaceState::race_started);
    EXPECT_EQ(racer(1).laps, 0) << "the restart the operator asked for clears the race";
}

TEST_F(BoardDoubleClick, OnConfirmDoesNotOpenTheParametersDialog) {
    run_with_laps();
    time_up();
    wait_past_double_click();
    bool dialog_opened = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!form6->isVisible()) return;
        dialog_opened = true;
        form6->done(QDialog::Rejected);
    });
    watch.start(5);

    double_click(form->Button2);

    EXPECT_EQ(form->race.race_state.load(), RaceState::race_finished_confirmed);
    EXPECT_FALSE(dialog_opened);
    EXPECT_EQ(form->Button2->text(), QString::fromUtf8("Старт"));
    EXPECT_TRUE(form->Button6->isEnabled());
}

}  // namespace
