// The mark of a boat that has made its closing crossing, from the stop or the finish until the
// confirmation.
#include "additions/closed_marks/closed_marks.h"

#include <QRect>
#include <array>
#include <string>

#include "board/scoreboard_layout.h"
#include "tests/board/scoreboard_fixture.h"

namespace scoreboard_test {
namespace {

using board::PanelFlags;
using engine::RaceState;

PanelFlags flags(std::initializer_list<int> racers) {
    PanelFlags f{};
    for (int k : racers) f[k] = true;
    return f;
}

// Every racer above the count is closed, as the reset leaves them.
PanelFlags closed_with_rest(std::initializer_list<int> racers, int count) {
    PanelFlags f = flags(racers);
    for (int k = count + 1; k <= engine::racer_slots; ++k) f[k] = true;
    return f;
}

struct MarkCase {
    const char* name;
    RaceState state;
    int count;
    PanelFlags closed;
    PanelFlags marked;
};

const MarkCase mark_cases[] = {
    {"stopped", RaceState::race_stopped, 7, closed_with_rest({2, 5}, 7), flags({2, 5})},
    {"finished", RaceState::race_finished, 12, flags({1, 12}), flags({1, 12})},
    {"finished_none_yet", RaceState::race_finished, 4, closed_with_rest({}, 4), flags({})},
    {"running", RaceState::race_started, 7, closed_with_rest({2}, 7), flags({})},
    {"confirmed", RaceState::race_finished_confirmed, 3, closed_with_rest({1, 2, 3}, 3), flags({})},
    {"idle", RaceState::race_aborted, 12, closed_with_rest({}, 0), flags({})},
    {"cancelled", RaceState::preparation_aborted, 5, closed_with_rest({}, 0), flags({})},
};

class ClosedMarks : public ::testing::TestWithParam<MarkCase> {};

TEST_P(ClosedMarks, FollowTheClosingCrossingsOfTheRaceAfterTheStopOrFinish) {
    const MarkCase& c = GetParam();
    EXPECT_EQ(board::closed_marks(c.state, c.count, c.closed), c.marked);
}

INSTANTIATE_TEST_SUITE_P(States, ClosedMarks, ::testing::ValuesIn(mark_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// How a label is drawn, as far as the mark goes.
struct Look {
    QRgb text;
    QRgb background;
    bool filled;
    bool operator==(const Look&) const = default;
    friend void PrintTo(const Look& l, std::ostream* out) {
        *out << std::hex << l.text << " on " << l.background << (l.filled ? " filled" : "");
    }
};

Look look(const QLabel* label) {
    return {label->palette().color(QPalette::WindowText).rgb(),
            label->palette().color(QPalette::Window).rgb(), label->autoFillBackground()};
}

class ClosedMarksOnTheBoard : public ScoreboardTest {
  protected:
    void SetUp() override {
        ScoreboardTest::SetUp();
        for (int k = 1; k <= engine::racer_slots; ++k) {
            laid_out[k] = {look(form->panels[k].number), look(form->panels[k].lap_counter)};
        }
        stacking = form->children();
    }
    // The panels whose number label and lap counter differ from the look they were made with;
    // both must be marked together.
    PanelFlags marked() {
        PanelFlags m{};
        for (int k = 1; k <= engine::racer_slots; ++k) {
            const bool number = look(form->panels[k].number) != laid_out[k].first;
            const bool laps = look(form->panels[k].lap_counter) != laid_out[k].second;
            EXPECT_EQ(number, laps) << "panel " << k;
            m[k] = number;
        }
        return m;
    }
    void cross(int k) {
        clock.advance(3000);
        press_f_key(k);
        pump_for(30);
    }

    std::array<std::pair<Look, Look>, engine::racer_slots + 1> laid_out{};
    QObjectList stacking;  // the board's children bottom to top, as made
};

TEST_F(ClosedMarksOnTheBoard, AStoppedRaceMarksEachBoatAsItClosesAndARestartClearsThem) {
    drive_to(Situation::running);  // three boats
    cross(1);
    cross(2);
    EXPECT_EQ(marked(), flags({})) << "nothing is marked while the race runs";
    form->Button2->click();  // "СТОП"
    EXPECT_EQ(marked(), flags({})) << "the stop alone marks nobody";
    cross(2);
    ASSERT_TRUE(pump_until([this] { return marked()[2]; }));
    EXPECT_EQ(marked(), flags({2}));
    EXPECT_EQ(look(form->panels[2].number), (Look{board::black, board::yellow, true}));
    // The counter's digits turn black; its colour is the mark behind them, not the label's fill.
    EXPECT_EQ(look(form->panels[2].lap_counter), (Look{board::black, board::black, false}));
    cross(3);
    ASSERT_TRUE(pump_until([this] { return marked()[3]; }));
    EXPECT_EQ(marked(), flags({2, 3}));

    form->Button2->click();  // "Рестарт"
    EXPECT_EQ(marked(), flags({}));
}

TEST_F(ClosedMarksOnTheBoard, TheFinishMarksTheClosedBoatsUntilTheConfirmation) {
    drive_to(Situation::finished);
    EXPECT_EQ(marked(), flags({}));
    cross(3);
    ASSERT_TRUE(pump_until([this] { return marked()[3]; }));
    EXPECT_EQ(marked(), flags({3}));

    form->Button2->click();  // "Подтвердить": every boat is closed now
    ASSERT_EQ(form->race.race_state.load(), RaceState::race_finished_confirmed);
    EXPECT_EQ(marked(), flags({}));
    EXPECT_EQ(form->children(), stacking) << "the labels stack as they were made";
}

TEST_F(ClosedMarksOnTheBoard, ACancelClearsTheMarks) {
    drive_to(Situation::stopped);
    cross(1);
    ASSERT_TRUE(pump_until([this] { return marked()[1]; }));
    form->Button3->click();  // "Отменить"
    EXPECT_EQ(marked(), flags({}));
}

// A 12-boat board after "СТОП": the mark of a closed boat is the box of its counter's digits,
// and the number label of the boat below cuts no notch into it, at the board's own size and
// scaled up.
TEST_F(ClosedMarksOnTheBoard, MarkFillsTheDigitsBoxClearOfTheNextRowsNumber) {
    Parameters twelve;
    twelve.count_index = 0;
    drive_to(Situation::running, twelve);
    std::array<QRect, engine::racer_slots + 1> digits{};
    for (int k = 1; k <= 8; ++k) digits[k] = ink_rect(form->panels[k].lap_counter);
    form->Button2->click();  // "СТОП"
    for (int k = 1; k <= 12; ++k) cross(k);
    ASSERT_TRUE(pump_until([this] { return marked()[12]; }));
    for (const double scale : {1.0, 1.8}) {
        SCOPED_TRACE(scale);
        if (scale != 1.0) {
            form->resize(static_cast<int>(form->width() * scale),
                         static_cast<int>(form->height() * scale));
            pump_for(50);
        }
        for (int k = 1; k <= 8; ++k) {
            SCOPED_TRACE(k);
            QLabel* counter = form->panels[k].lap_counter;
            QLabel* below = form->panels[k + 4].number;
            const QRect mark = board::mark_rect(counter, below);
            // What is painted is the mark, the digits on it in black.
            const QRect painted = ink_rect(counter);
            EXPECT_EQ(painted, mark);
            const QRect on_board = mark.translated(counter->pos());
            EXPECT_TRUE(counter->geometry().contains(on_board)) << "inside the counter's own box";
            EXPECT_FALSE(on_board.intersects(below->geometry())) << "clear of the next row";
            EXPECT_FALSE(on_board.intersects(form->panels[k].number->geometry()))
                << "clear of its own number";
            if (scale == 1.0) {
                EXPECT_TRUE(mark.contains(digits[k])) << "the digits sit on it";
            }
            EXPECT_GT(mark.height(), counter->height() / 2);
        }
    }
}

}  // namespace
}  // namespace scoreboard_test
