#pragma once

#include <array>
#include <cstdint>

#include "engine/race_data.h"

class QLabel;
class TForm1;

namespace board {

using PanelFlags = std::array<bool, engine::racer_slots + 1>;  // [1..15]

// The panels that carry the closed mark: from the stop or the finish until the confirmation, the
// racers of the race that have made their closing crossing; none in any other state.
PanelFlags closed_marks(engine::RaceState state, int32_t racer_count, const PanelFlags& closed);

// Draws a panel's number label and lap counter inverted (their colour behind black digits), or
// as laid out.
void mark_panel(QLabel* number, QLabel* lap_counter, bool marked);

// Keeps the marks of the board's panels up to date from its race events, so the operator sees
// at a glance which boats have yet to cross after the stop or the finish.
void install_closed_marks(TForm1& board);

}  // namespace board
