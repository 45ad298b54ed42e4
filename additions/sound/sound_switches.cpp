/*
 * Joins the sound service to the board: two menu switches turn tones and voice on or off, and race
 * events become spoken calls. An event goes from the board's subscription to RaceCaller, which
 * asks race_calls for steps and carries them out on the service. The race's state is read through
 * callbacks only when race_calls asks for it. The service belongs to the board's window and is
 * also bound as the engine's key sink until it is destroyed.
 */
#include "additions/sound/sound_switches.h"

#include <QAction>
#include <QMenu>
#include <QSettings>
#include <mutex>

#include "additions/sound/sound_settings.h"
#include "board/app_options.h"
#include "board/board_face.h"
#include "board/board_menu.h"
#include "board/race_events.h"
#include "engine/clock_thread.h"
#include "engine/standings.h"
#include "platform/qt/shell.h"
#include "sound/calls.h"
#include "sound/race_calls.h"
#include "sound/sound_service.h"

namespace board {
namespace {

using sound_settings::settings;
using sound_settings::tones_key;
using sound_settings::voice_key;

// Turns what the board has shown into calls.
class RaceCaller {
  public:
    // The view's callbacks capture this, so the object must stay at one address; install_sound
    // creates it in place and shares it by pointer.
    RaceCaller(board::BoardFace& board, sound::SoundService& sound, CallNames names)
        : board_(board), sound_(sound), names_(std::move(names)) {
        view_.laps = [this](int32_t racer) { return laps_of(racer); };
        view_.elapsed_ms = [this] { return elapsed_ms(); };
        view_.duration_ms = [this] { return board_.race_data().race_duration_ms.load(); };
        view_.podium = [this] { return podium(); };
    }

    // Steps are carried out in the order given, so a forget placed before a say drops the earlier
    // calls and not the new one. The follow_ state is passed in again with every event.
    void tell(const RaceEvent& event) {
        for (const sound::CallStep& step : sound::race_calls(event, view_, follow_)) {
            switch (step.kind) {
                case sound::CallStep::Kind::forget:
                    sound_.forget_calls();
                    break;
                case sound::CallStep::Kind::say:
                    sound_.say(step.text, step.within_ms);
                    break;
            }
        }
    }

  private:
    int32_t laps_of(int32_t racer) {
        // Racer numbers start at 1, and a number outside the slots yields 0 laps instead of
        // reading beyond the array.
        if (racer < 1 || racer > engine::racer_slots) return 0;
        std::lock_guard lock(board_.race_data().racers_lock);
        return board_.race_data().racers[racer].laps;
    }

    int32_t elapsed_ms() const {
        return engine::race_elapsed_ms(board_.race_data().race_start_ms.load(), platform::now_ms());
    }

    // Places are computed from one snapshot, so the laps checked and the places called belong to
    // the same moment.
    QString podium() {
        const engine::StandingsInput input = engine::standings_snapshot(board_.race_data());
        const engine::Standings standings = engine::standings_pass(input);
        std::vector<sound::Placed> placed;
        for (int32_t k = 1; k <= input.racer_count && k <= engine::keyed_racers; ++k) {
            // A boat that never crossed has no place worth calling.
            if (input.racers[k].laps == 0) continue;
            // An unset names function gives an empty name; calling it unset would throw.
            placed.push_back({k, standings.place[k], names_ ? names_(k) : QString{}});
        }
        return sound::podium_call(std::move(placed));
    }

    board::BoardFace& board_;
    sound::SoundService& sound_;
    CallNames names_;
    sound::RaceView view_;
    sound::RaceFollow follow_;
};

// A choice given for this run wins over the remembered one. The state is applied before the toggle
// is connected, so a start with --sound does not overwrite the setting; only a later toggle is
// stored.
QAction* add_switch(QMenu* menu, const QString& text, const QString& key,
                    std::optional<bool> this_run, void (sound::SoundService::*set)(bool),
                    sound::SoundService* sound) {
    QAction* action = menu->addAction(text);
    action->setCheckable(true);
    const bool on = this_run ? *this_run : settings().value(key, false).toBool();
    action->setChecked(on);
    (sound->*set)(on);
    QObject::connect(action, &QAction::toggled, sound, [key, set, sound](bool checked) {
        settings().setValue(key, checked);
        (sound->*set)(checked);
    });
    return action;
}

}  // namespace

void install_sound(board::BoardFace& board, const AppOptions& options, CallNames names) {
    auto* sound = new sound::SoundService(&board.board_window());
    sound->setObjectName(QStringLiteral("SoundService"));
    QObject::connect(sound, &sound::SoundService::failed, &board.board_window(),
                     [](const QString& message) { platform::show_message(message); });
    auto caller = std::make_shared<RaceCaller>(board, *sound, std::move(names));
    // The subscription's copy of the pointer keeps the caller alive after this function returns.
    board.events().subscribe([caller](const RaceEvent& event) { caller->tell(event); });

    board.menu().begin_section(QStringLiteral("Звук"));
    QMenu* menu = board.menu().menu();
    add_switch(menu, QStringLiteral("Сигнал на каждое нажатие"), tones_key, options.tones,
               &sound::SoundService::set_tones, sound);
    add_switch(menu, QStringLiteral("Голос: круги и время"), voice_key, options.voice,
               &sound::SoundService::set_voice, sound);
    engine::bind_key_sink(sound);
    // The engine holds a plain pointer to the sink, so it is cleared when the service goes.
    QObject::connect(sound, &QObject::destroyed, [] { engine::bind_key_sink(nullptr); });
}

}  // namespace board
