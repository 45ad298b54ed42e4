// The board's model: it holds what the labels show through a race, its
// followers read the new value when they are told, and the face answers
// from it rather than from the labels.
#include "board/board_model.h"

#include <QAction>
#include <QMenu>
#include <vector>

#include "board/race_events.h"
#include "board/racer_menu.h"
#include "tests/board/scoreboard_fixture.h"

namespace scoreboard_test {
namespace {

using engine::RaceState;
constexpr int32_t s = 1'000;

class BoardModelTest : public ScoreboardTest {
  protected:
    board::BoardFace& face() { return *form; }
    const board::BoardModel& model() { return form->model(); }

    // A crossing of racer k at `ms` after the start, waited for until its panel shows it.
    void cross(int k, int32_t ms) {
        const int laps = racer(k).laps;
        clock.set(form->race.race_start_ms.load() + ms);
        press_f_key(k);
        ASSERT_TRUE(pump_until([&] {
            return racer(k).laps == laps + 1 && !racer(k).pending &&
                   model().panels[k].laps == laps + 1;
        }));
    }
    // Until the workers have shown everything and `done` holds.
    bool settled(const std::function<bool()>& done = [] { return true; }) {
        return pump_until([&] { return done() && static_cast<bool>(model_shows_labels()); });
    }
};

TEST(BoardModelNumbers, ShownNumbersAreTheDigitsOrNone) {
    EXPECT_EQ(board::shown_number("007"), 7);
    EXPECT_EQ(board::shown_number("120"), 120);
    EXPECT_EQ(board::shown_number("00"), 0);
    EXPECT_EQ(board::shown_number(""), 0);
    EXPECT_EQ(board::shown_number("05,00"), 0);
}

TEST_F(BoardModelTest, HoldsWhatTheLabelsShowThroughARace) {
    EXPECT_TRUE(model_shows_labels()) << "a fresh board";
    EXPECT_FALSE(model().armed);

    drive_to(Situation::armed);
    EXPECT_TRUE(model_shows_labels()) << "armed";
    EXPECT_TRUE(model().armed);
    EXPECT_EQ(model().racer_count, 3);

    form->Button8->click();  // start
    EXPECT_TRUE(model_shows_labels()) << "started";
    EXPECT_FALSE(model().armed);
    EXPECT_EQ(model().state, RaceState::race_started);

    cross(1, 10 * s);
    cross(2, 12 * s);
    cross(1, 15 * s);
    ASSERT_TRUE(settled([this] {
        return model().panels[1].laps == 2 && text("LCDLabel49") == QStringLiteral("02");
    })) << model_shows_labels().message();
    EXPECT_EQ(model().panels[1].laps, 2);
    EXPECT_EQ(model().panels[1].best_lap, "05,00");
    EXPECT_EQ(model().panels[1].last_lap, "05,00");
    EXPECT_EQ(model().panels[1].place, 1);
    EXPECT_EQ(model().panels[2].place, 2);
    EXPECT_EQ(model().fastest, 1);

    clock.set(form->race.race_start_ms.load() + 65 * s);
    ASSERT_TRUE(settled([this] { return text("LCDLabel32") == QStringLiteral("05"); }))
        << model_shows_labels().message();
    EXPECT_EQ(model().clock_text(), "01:05");

    // A correction: the panels shown again by the lap worker, the model with them.
    ASSERT_TRUE(form->racer_menu->open_for(1, form->mapToGlobal(QPoint(40, 40))));
    form->racer_menu->remove_action->trigger();
    form->racer_menu->menu()->hide();
    ASSERT_TRUE(settled([this] { return model().panels[1].laps == 1; }))
        << model_shows_labels().message();
    EXPECT_EQ(model().panels[1].last_lap, "10,00");

    time_up();
    ASSERT_TRUE(settled([this] { return model().finish; })) << model_shows_labels().message();
    EXPECT_EQ(model().state, RaceState::race_finished);
    cross(2, hydro_race_ms + 3 * s);  // racer 2's closing crossing
    ASSERT_TRUE(settled([this] { return model().panels[2].closed; }))
        << model_shows_labels().message();
    EXPECT_FALSE(model().panels[1].closed);

    form->Button2->click();  // confirm
    ASSERT_TRUE(settled([this] { return model().panels[1].closed; }))
        << model_shows_labels().message();
    EXPECT_EQ(model().state, RaceState::race_finished_confirmed);

    arm();  // the next race clears the board
    ASSERT_TRUE(settled()) << model_shows_labels().message();
    EXPECT_EQ(model().panels[1].laps_text, "000");
    EXPECT_EQ(model().fastest, 0);
    EXPECT_EQ(model().clock_text(), "00:00");
    EXPECT_TRUE(model().armed);
}

TEST_F(BoardModelTest, StopRestartAndCancelClearItAsTheyClearTheLabels) {
    drive_to(Situation::running);
    cross(1, 10 * s);
    form->Button2->click();  // stop
    cross(1, 20 * s);        // closes racer 1
    ASSERT_TRUE(settled([this] { return model().panels[1].closed; }))
        << model_shows_labels().message();
    EXPECT_EQ(model().state, RaceState::race_stopped);

    form->Button2->click();  // restart
    ASSERT_TRUE(settled()) << model_shows_labels().message();
    EXPECT_EQ(model().panels[1].laps, 0);
    EXPECT_FALSE(model().panels[1].closed);
    EXPECT_EQ(model().state, RaceState::race_started);

    cross(2, 10 * s);
    form->Button2->click();  // stop
    form->Button3->click();  // cancel
    ASSERT_TRUE(settled()) << model_shows_labels().message();
    EXPECT_EQ(model().panels[2].laps, 0);
    EXPECT_EQ(model().state, form->race.race_state.load());
}

// What each follower reads through the face when it is told of an event.
TEST_F(BoardModelTest, AFollowerToldOfAnEventReadsTheNewValue) {
    struct Seen {
        board::RaceEventKind kind;
        int32_t laps;
        std::string last_lap;
        int32_t fastest;
        std::string clock;
        bool finish;
        bool armed;
    };
    std::vector<Seen> seen;
    form->race_events.subscribe([this, &seen](const board::RaceEvent& e) {
        const board::BoardModel& m = face().model();
        seen.push_back({e.kind, m.panels[1].laps, m.panels[1].last_lap, m.fastest, m.clock_text(),
                        m.finish, m.armed});
    });
    // The last time the follower was told of `kind`, once it has been.
    const auto told = [&seen](board::RaceEventKind kind) -> const Seen* {
        for (auto it = seen.rbegin(); it != seen.rend(); ++it) {
            if (it->kind == kind) return &*it;
        }
        return nullptr;
    };
    using Kind = board::RaceEventKind;

    drive_to(Situation::armed);
    ASSERT_NE(told(Kind::armed), nullptr);
    EXPECT_TRUE(told(Kind::armed)->armed);
    form->Button8->click();
    ASSERT_NE(told(Kind::started), nullptr);
    EXPECT_FALSE(told(Kind::started)->armed);

    clock.set(form->race.race_start_ms.load() + 12 * s);
    press_f_key(1);
    ASSERT_TRUE(pump_until([&] { return told(Kind::racer_shown) != nullptr; }));
    EXPECT_EQ(told(Kind::racer_shown)->laps, 1);
    EXPECT_EQ(told(Kind::racer_shown)->last_lap, "12,00");
    ASSERT_TRUE(pump_until([&] {
        return told(Kind::places_shown) != nullptr && told(Kind::places_shown)->fastest != 0;
    }));
    EXPECT_EQ(told(Kind::places_shown)->fastest, 1);

    clock.set(form->race.race_start_ms.load() + 75 * s);
    EXPECT_TRUE(pump_until([&] {
        return told(Kind::clock_shown) != nullptr && told(Kind::clock_shown)->clock == "01:15";
    }));

    time_up();
    ASSERT_NE(told(Kind::finished), nullptr);
    EXPECT_TRUE(told(Kind::finished)->finish);
}

TEST_F(BoardModelTest, TheFaceAnswersFromTheModelNotFromTheLabels) {
    drive_to(Situation::running);
    cross(1, 10 * s);
    ASSERT_TRUE(
        settled([this] { return model().fastest == 1 && model().clock_text() == "00:10"; }));
    // A label drawn differently, as a new look of the board might: what the followers read
    // stays what the board put up.
    form->panels[1].lap_counter->setText(QStringLiteral("1 круг"));
    form->LCDLabel31->setText(QStringLiteral("--"));
    form->LCDLabel2->setText(QStringLiteral("№1"));
    EXPECT_EQ(face().panel(1).laps, 1);
    EXPECT_EQ(face().panel(1).last_lap, QStringLiteral("10,00"));
    EXPECT_EQ(face().panel(1).place, 1);
    EXPECT_EQ(face().clock_text(), QStringLiteral("00:10"));
    EXPECT_EQ(face().fastest_shown(), 1);
    EXPECT_FALSE(face().finish_shown());
}

}  // namespace
}  // namespace scoreboard_test
