/*
 * Keeps a BoardModel in step with the board: some functions store the texts being put up, others
 * read the race records. Lap counts and places are stored both as text and as a number, so a
 * reader need not parse them. The closed flags come from the records alone, so clearing the
 * display leaves them as they were.
 */
#include "board/board_model.h"

#include <charconv>
#include <mutex>

namespace board {

// The whole text has to be one number that fits: "012" gives 12, but "12 " or an empty text gives
// 0.
int32_t shown_number(const std::string& text) {
    int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

void show_racer(BoardModel& model, int32_t k, const std::string& laps_text,
                const std::string& best_text, const std::string& last_text) {
    if (k < 1 || k > engine::racer_slots) return;
    PanelModel& panel = model.panels[k];
    panel.laps_text = laps_text;
    panel.best_lap = best_text;
    panel.last_lap = last_text;
    panel.laps = shown_number(laps_text);
}

void show_places(BoardModel& model, const engine::PlaceTexts& place_texts) {
    // Index 0 carries the fastest racer's number; the places start at 1.
    model.fastest_text = place_texts[0];
    model.fastest = shown_number(place_texts[0]);
    for (int32_t k = 1; k <= engine::racer_slots; ++k) {
        model.panels[k].place_text = place_texts[k];
        model.panels[k].place = shown_number(place_texts[k]);
    }
}

void show_clock(BoardModel& model, const std::string& minutes_text,
                const std::string& seconds_text) {
    model.minutes = minutes_text;
    model.seconds = seconds_text;
}

void reset_shown(BoardModel& model) {
    for (int32_t k = 1; k <= engine::racer_slots; ++k) {
        const bool closed = model.panels[k].closed;
        model.panels[k] = PanelModel{};
        model.panels[k].closed = closed;
    }
    model.fastest_text = "00";
    model.fastest = 0;
    model.minutes = "00";
    model.seconds = "00";
}

void take_race_state(BoardModel& model, engine::RaceData& race, bool armed) {
    model.state = race.race_state.load();
    model.armed = armed;
    model.racer_count = race.racer_count.load();
    // Held over the whole loop, so the flags are read together and not between two changes made
    // under the same lock.
    std::lock_guard lock(race.racers_lock);
    for (int32_t k = 1; k <= engine::racer_slots; ++k) {
        model.panels[k].closed = race.racers[k].closed;
    }
}

void take_closed(BoardModel& model, engine::RaceData& race, int32_t k) {
    if (k < 1 || k > engine::racer_slots) return;
    std::lock_guard lock(race.racers_lock);
    model.panels[k].closed = race.racers[k].closed;
}

}  // namespace board
