// The sound's switches in the board menu: off at first, remembered, set for one run by the
// command line; and a missing sound device reported once while the race goes on.
#include "additions/sound/sound_switches.h"

#include <QAction>
#include <QMenu>
#include <QSettings>
#include <QTemporaryDir>

#include "board/app_options.h"
#include "board/board_menu.h"
#include "sound/sound_service.h"
#include "tests/board/scoreboard_fixture.h"

namespace scoreboard_test {
namespace {

// The tests find a menu item by its whole visible text, so these two strings have to match what
// install_sound puts in the menu, letter for letter.
const QString tones_text = QStringLiteral("Сигнал на каждое нажатие");
const QString voice_text = QStringLiteral("Голос: круги и время");

// Each test chooses when to call install_sound, so it can first fill the settings or the
// command-line options that the switches start from. The board's messages, the menu and the stored
// settings are then read back separately, because a switch may be right in one of them and wrong
// in another.
class SoundSwitchesTest : public ScoreboardTest {
  protected:
    void SetUp() override {
        // The switches are remembered in a folder of the test's, never in the user's settings,
        // and no sound reaches a real sound server.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings_dir.path());
        // Nothing exists at this path, so opening the sound fails on every machine, with or
        // without a sound card. NoSoundDeviceIsToldOnceAndTheRaceGoesOn counts on that failure.
        qputenv("PULSE_SERVER", "unix:/nonexistent/ecoboard-test-pulse");
        // Called last, so that whatever the fixture sets up already runs with the redirected
        // settings folder and sound server.
        ScoreboardTest::SetUp();
    }
    // Opens the store anew on each call, under the organisation and application names the switches
    // must use too. QSettings can be neither copied nor moved; returning it by value works only
    // because the temporary is built in the caller's place, so keep it a single return expression.
    QSettings settings() const {
        return QSettings(QStringLiteral("ecoboard"), QStringLiteral("ecoboard"));
    }
    QAction* item(const QString& text) const {
        for (QAction* action : form->board_menu->menu()->actions()) {
            if (action->text() == text) return action;
        }
        // ADD_FAILURE marks the test as failed but lets it run on, so the caller gets null and has
        // to check it where the item's presence is itself in question.
        ADD_FAILURE() << "no item " << text.toStdString();
        return nullptr;
    }
    // findChild gives null when the form has no child of this type and name, so this is of use
    // only after install_sound.
    sound::SoundService* service() const {
        return form->findChild<sound::SoundService*>(QStringLiteral("SoundService"));
    }

    QTemporaryDir settings_dir;
};

// Empty options and an empty store: installing must leave both switches off and must not write the
// defaults back as if they were a choice.
TEST_F(SoundSwitchesTest, BothOffAtFirstAndNothingWritten) {
    board::install_sound(*form, {});
    ASSERT_NE(item(tones_text), nullptr);
    ASSERT_NE(item(voice_text), nullptr);
    EXPECT_TRUE(item(tones_text)->isCheckable());
    EXPECT_FALSE(item(tones_text)->isChecked());
    EXPECT_FALSE(item(voice_text)->isChecked());
    ASSERT_NE(service(), nullptr);
    EXPECT_FALSE(service()->tones());
    EXPECT_FALSE(service()->voice());
    EXPECT_TRUE(settings().allKeys().isEmpty());
    // An absence cannot be waited for, so the event loop runs a while to let a late message
    // arrive.
    pump_for(100);
    EXPECT_TRUE(messages.empty()) << "nothing switched on, nothing opened, nothing to report";
}

TEST_F(SoundSwitchesTest, AChoiceIsRememberedForTheNextRun) {
    board::install_sound(*form, {});
    item(voice_text)->trigger();
    EXPECT_TRUE(service()->voice());
    EXPECT_TRUE(settings().value(QStringLiteral("sound/voice")).toBool());
    // The default covers the key being absent: choosing the voice need not write anything for the
    // tones.
    EXPECT_FALSE(settings().value(QStringLiteral("sound/tones"), false).toBool());
    item(voice_text)->trigger();
    EXPECT_FALSE(service()->voice());
    EXPECT_FALSE(settings().value(QStringLiteral("sound/voice")).toBool());
}

TEST_F(SoundSwitchesTest, TheRememberedChoiceHoldsAtTheStart) {
    // The temporary QSettings ends with this statement, so the value is in place before
    // install_sound reads it.
    settings().setValue(QStringLiteral("sound/tones"), true);
    board::install_sound(*form, {});
    EXPECT_TRUE(item(tones_text)->isChecked());
    EXPECT_TRUE(service()->tones());
    EXPECT_FALSE(item(voice_text)->isChecked());
}

// Each option contradicts the store: tones are remembered as on and given as off, voice is not
// remembered and given as on. The options win for the run, while the store keeps its value and
// gains no key.
TEST_F(SoundSwitchesTest, TheCommandLineSetsThisRunOnly) {
    settings().setValue(QStringLiteral("sound/tones"), true);
    board::AppOptions options;
    options.tones = false;
    options.voice = true;
    board::install_sound(*form, options);
    EXPECT_FALSE(item(tones_text)->isChecked());
    EXPECT_TRUE(item(voice_text)->isChecked());
    EXPECT_FALSE(service()->tones());
    EXPECT_TRUE(service()->voice());
    EXPECT_TRUE(settings().value(QStringLiteral("sound/tones")).toBool());
    EXPECT_FALSE(settings().contains(QStringLiteral("sound/voice")));
}

// Both switches need the device, yet its failure gives one message between them.
TEST_F(SoundSwitchesTest, NoSoundDeviceIsToldOnceAndTheRaceGoesOn) {
    board::AppOptions options;
    options.tones = true;
    options.voice = true;
    board::install_sound(*form, options);
    ASSERT_TRUE(pump_until([this] { return !messages.empty(); }));
    EXPECT_TRUE(messages.front().startsWith(QStringLiteral("Звук недоступен: ")))
        << messages.front().toStdString();
    EXPECT_TRUE(messages.front().endsWith(QStringLiteral("Гонка продолжается без звука.")));

    drive_to(Situation::running);
    clock.advance(10'000);
    press_f_key(1);
    press_f_key(2);
    for (int k : {1, 2}) {
        ASSERT_TRUE(pump_until([this, k] {
            return form->panels[k].lap_counter->text() == QStringLiteral("001");
        })) << k;
    }
    // Everything switched off and on again tries the device again: still no second message.
    item(tones_text)->trigger();
    // With the voice off as well nothing is left on, and only then does the next trigger start
    // from a silent service.
    item(voice_text)->trigger();
    item(tones_text)->trigger();
    EXPECT_TRUE(service()->tones());
    pump_for(300);
    EXPECT_EQ(messages.size(), 1U);
    EXPECT_EQ(racer(1).laps, 1);
    EXPECT_EQ(racer(2).laps, 1);
}

// The calls a whole race gives, from the board's own events: laps as they are counted, the
// time calls, the finish and, once confirmed, the podium with the names given.
TEST_F(SoundSwitchesTest, AWholeRaceCalled) {
    board::AppOptions options;
    options.voice = true;
    // Only racer 2 has a name, so the podium call shows both forms: "второй, Иванов" with a name
    // and plain "первый" without.
    board::install_sound(*form, options, [](int32_t racer) {
        return racer == 2 ? QStringLiteral("Иванов") : QString{};
    });
    std::vector<QString> calls;
    service()->call_probe = [&calls](const QString& text) { calls.push_back(text); };
    drive_to(Situation::running);
    const int32_t start = form->race.race_start_ms.load();
    // Waits until the crossing is no longer pending and then a little longer, so that its call is
    // recorded before the next crossing moves the clock.
    const auto cross_at = [&](int32_t at_ms, int k) {
        clock.set(start + at_ms);
        press_f_key(k);
        ASSERT_TRUE(pump_until([&] { return racer(k).pending == false; }));
        pump_for(20);
    };
    cross_at(10'000, 2);
    cross_at(11'000, 1);
    cross_at(11'500, 1);  // too soon: no lap, no call
    cross_at(20'000, 2);
    // Four stops but only two time calls in the expected list, the minute and the thirty seconds:
    // the other stops must stay silent.
    for (int32_t at : {100'000, 240'500, 250'000, 270'200}) {
        clock.set(start + at);
        pump_for(120);
    }
    time_up();
    pump_for(50);
    // These crossings still count after the time is up. Racer 2 ends with three laps (10'000,
    // 20'000 and this one), racer 1 with two, as 11'500 gave none, and racer 3 with one, which is
    // the podium's order.
    cross_at(hydro_race_ms + 5'000, 2);  // the closing crossings
    cross_at(hydro_race_ms + 6'000, 1);
    cross_at(hydro_race_ms + 7'000, 3);
    form->Button2->click();  // "Подтвердить"
    ASSERT_TRUE(pump_until([&] {
        return form->race.race_state.load() == engine::RaceState::race_finished_confirmed;
    }));
    pump_for(100);
    const std::vector<QString> expected = {
        QStringLiteral("Второй — первый"),
        QStringLiteral("Первый — первый"),
        QStringLiteral("Второй — второй"),
        QStringLiteral("Осталась минута"),
        QStringLiteral("Тридцать секунд"),
        QStringLiteral("Финиш"),
        QStringLiteral("Второй — третий"),
        QStringLiteral("Первый — второй"),
        QStringLiteral("Третий — первый"),
        QStringLiteral(
            "Первое место — второй, Иванов; второе место — первый; третье место — третий"),
    };
    EXPECT_EQ(calls, expected);
}

}  // namespace
}  // namespace scoreboard_test
