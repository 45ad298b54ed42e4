/*
 * Shows which racers have made the closing crossing by swapping the colours of their number and
 * lap counter. On a race event the closed flags are copied from the records, the race state
 * decides whether they count, and panels whose mark differs from the last one drawn are repainted.
 */
#include "board/closed_marks.h"

#include <QLabel>
#include <memory>
#include <mutex>

#include "board/Unit1.h"
#include "board/scoreboard_layout.h"

namespace board {
namespace {

// Marked, the style's colour fills the background behind black text; unmarked, the text takes the
// colour and the black background is filled only for an opaque style.
void paint(QLabel* label, const LabelStyle& style, bool marked) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(marked ? black : style.colour));
    palette.setColor(QPalette::Window, QColor(marked ? style.colour : black));
    label->setPalette(palette);
    label->setAutoFillBackground(marked || style.opaque);
}

PanelFlags closed_flags(engine::RaceData& race) {
    PanelFlags closed{};
    std::lock_guard lock(race.racers_lock);
    for (int32_t k = 1; k <= engine::racer_slots; ++k) closed[k] = race.racers[k].closed;
    return closed;
}

}  // namespace

PanelFlags closed_marks(engine::RaceState state, int32_t racer_count, const PanelFlags& closed) {
    PanelFlags marks{};
    if (state != engine::RaceState::race_stopped && state != engine::RaceState::race_finished) {
        return marks;
    }
    // Slots above the racer count stay unmarked, whatever their closed flag says.
    const int32_t n = std::min(racer_count, engine::keyed_racers);
    for (int32_t k = 1; k <= n; ++k) marks[k] = closed[k];
    return marks;
}

void mark_panel(QLabel* number, QLabel* lap_counter, bool marked) {
    paint(number, number_style, marked);
    paint(lap_counter, lap_counter_style, marked);
    // The filled lap counter would cover the foot of the number; unmarked, the number goes back
    // under the counter, where it was made.
    if (marked) {
        number->raise();
    } else {
        number->stackUnder(lap_counter);
    }
}

void install_closed_marks(TForm1& board) {
    // The marks last drawn, all false at first. They are shared so that copies of the listener see
    // the same ones.
    auto shown = std::make_shared<PanelFlags>();
    board.race_events.subscribe([&board, shown](const RaceEvent& event) {
        // The clock and the places leave the crossings as they were.
        if (event.kind == RaceEventKind::clock_shown || event.kind == RaceEventKind::places_shown) {
            return;
        }
        engine::RaceData& race = board.race;
        // closed_flags returns a copy and releases the records' lock, so no painting is done while
        // holding it.
        const PanelFlags marks =
            closed_marks(race.race_state.load(), race.racer_count.load(), closed_flags(race));
        for (int32_t k = 1; k <= engine::racer_slots; ++k) {
            if (marks[k] == (*shown)[k]) continue;
            mark_panel(board.panels[k].number, board.panels[k].lap_counter, marks[k]);
            (*shown)[k] = marks[k];
        }
    });
}

}  // namespace board
