#pragma once

#include <array>
#include <cstdint>

#include "engine/race_data.h"

class QLabel;
class QRect;
class QWidget;
namespace board {

class BoardFace;

using PanelFlags = std::array<bool, engine::racer_slots + 1>;  // [1..15]

// The panels that carry the closed mark: from the stop or the finish until the confirmation, the
// racers of the race that have made their closing crossing; none in any other state.
PanelFlags closed_marks(engine::RaceState state, int32_t racer_count, const PanelFlags& closed);

// Draws a panel's number label and lap counter inverted (their colour behind black digits), or
// as laid out. The lap counter's colour fills only its digits' box, cut where the next row's
// number label (`next_number`, none for the last row) lies over the counter, so that label
// never cuts a notch into the mark.
void mark_panel(QLabel* number, QLabel* lap_counter, QWidget* next_number, bool marked);

// Where the lap counter's mark is filled, in the counter's own coordinates: the box of its
// digits, a little wider, inside the counter and clear of `next_number`.
QRect mark_rect(const QLabel* lap_counter, const QWidget* next_number);

// Keeps the marks of the board's panels up to date from its race events, so the operator sees
// at a glance which boats have yet to cross after the stop or the finish.
void install_closed_marks(board::BoardFace& board);

}  // namespace board
