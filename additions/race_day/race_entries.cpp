/*
 * Answers questions about entered boats from the day's book the race day already holds in memory,
 * and hands the answers to other parts of the board as callbacks. The look-ups by boat and by
 * group go through book_of, which gives a book only when a race day exists and shows the day asked
 * for. The callbacks hold the board by reference, so it must outlive them.
 */
#include "additions/race_day/race_entries.h"

#include <algorithm>

#include "additions/race_day/race_day.h"
#include "board/Unit6.h"
#include "board/board_face.h"
#include "event/day_races.h"
#include "platform/core/clock.h"

namespace board {
namespace {

// The entries the board holds for a day: those of the day the race day shows. Another day's
// would need the store read again on the UI thread; they are left out.
const event::DayBook* book_of(board::BoardFace& board, const event::Day& day) {
    RaceDay* race_day = race_day_of(board);
    if (race_day == nullptr || !(race_day->day() == day)) return nullptr;
    return &race_day->book();
}

}  // namespace

int32_t highest_entered(const std::vector<event::Entry>& entries, std::string_view class_token,
                        std::string_view group_token) {
    // Starting at 0 makes "none entered" and the maximum one result: boats 2, 5 and 3 give 5.
    int32_t highest = 0;
    for (const event::Entry& e : entries) {
        if (e.class_token == class_token && e.group_token == group_token) {
            highest = std::max(highest, e.number);
        }
    }
    return highest;
}

BoatEntry boat_entry(board::BoardFace& board, int32_t boat) {
    BoatEntry out;
    const engine::RaceSettings& s = board.race_data().settings;
    if (boat < 1 || boat > s.racer_count) return out;
    if (const event::DayBook* book = book_of(board, event::day_of(s.event_datetime))) {
        // Set from the whole group, apart from the boat asked for, so a caller can tell a boat
        // without an entry from a race without entries.
        out.race_entered = highest_entered(book->entries, s.class_token, s.group_token) > 0;
        const event::Entry* e = event::entry_for_boat(book->entries, book->overrides, s.class_token,
                                                      s.group_token, s.heat_token, boat);
        if (e != nullptr) {
            out.name = QString::fromStdString(e->name);
            out.transponder = QString::fromStdString(e->transponder);
        }
    }
    return out;
}

EntryNames race_day_names(board::BoardFace& board) {
    EntryNames names;
    names.boat_entry = [&board](int32_t boat) { return boat_entry(board, boat); };
    names.entry_name = [&board](int32_t racer) { return race_day_entry_name(board, racer); };
    return names;
}

void give_entries_to_parameters(board::BoardFace& board) {
    TForm6* dialog = board.parameters_dialog();
    if (dialog == nullptr) return;
    dialog->set_entered_boats(
        [&board](std::string_view class_token, std::string_view group_token) -> int32_t {
            // The day comes from the clock at each call, not from the armed race.
            const event::DayBook* book = book_of(board, event::day_of(platform::local_datetime()));
            return book != nullptr ? highest_entered(book->entries, class_token, group_token) : 0;
        });
}

}  // namespace board
