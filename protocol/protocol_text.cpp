/*
 * Turns a race into the protocol's text in two stages. protocol_snapshot copies the racers'
 * records under racers_lock and adds the places from its own standings pass; protocol_lines then
 * formats such a snapshot without touching the live race. The lines run from the header through
 * the summary table to one section per racer. Racer numbers start at 1 throughout, so slot 0 of
 * the arrays stays unused.
 */
#include "protocol/protocol_text.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "engine/standings.h"
#include "engine/text_forms.h"

namespace protocol {
namespace {

const std::string double_rule(61, '=');
const std::string single_rule(61, '_');
const std::string table_rule(28, '_');
// A grid row is 61 characters wide: the opening bar, then ten cells of five characters with a bar
// after each. This rule spans the 59 columns between the outer bars.
const std::string grid_rule = " " + std::string(59, '_');
const std::string blank_cell(5, ' ');

constexpr int32_t cells_per_row = 10;

std::string two_digits(int32_t n) {
    return engine::two_digit_text(n);
}

// A text on one line of the protocol: a line break in it would start a line of its own.
std::string one_line(std::string text) {
    // Each character is replaced by one space, so "\r\n" leaves two and the length stays the same.
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return text;
}

// The lines that open the file and every racer section alike; only the heat's
// label differs between the two.
void add_race_header(std::vector<std::string>& out, const ProtocolInput& in,
                     const std::string& date, const char* heat_label) {
    out.push_back("Дата и время гонки: " + date);
    out.push_back("Гонка в классе: " + one_line(in.class_text));
    out.push_back(heat_label + one_line(in.heat_text));
    out.push_back("Группа: " + one_line(in.group_text));
    out.push_back("Количество участников: " + std::to_string(in.racer_count));
}

// Indexes racers by racer_count as given; protocol_lines has clamped it beforehand.
void add_summary(std::vector<std::string>& out, const ProtocolInput& in) {
    out.push_back("Номер  Место  Кругов  Секунд");
    out.push_back(table_rule);
    for (int32_t k = 1; k <= in.racer_count; ++k) {
        const ProtocolRacer& r = in.racers[k];
        out.push_back(" " + two_digits(k) + "    " + " " + two_digits(r.place) + "      " +
                      std::to_string(r.laps) + "      " + protocol_time_text(r.finish_ms));
        out.push_back(table_rule);
    }
}

void add_grid(std::vector<std::string>& out, const ProtocolRacer& r) {
    // The arrays hold max_laps entries; a count outside 0..max_laps never
    // reaches past them.
    const int32_t laps = std::clamp(r.laps, 0, engine::max_laps);
    // 23 laps give three rows, the last with seven blank cells. No laps still give one blank row,
    // and exactly ten give a second, blank one.
    const int32_t rows = laps / cells_per_row + 1;
    for (int32_t row = 0; row < rows; ++row) {
        out.push_back(grid_rule);
        std::string line = "|";
        for (int32_t c = 1; c <= cells_per_row; ++c) {
            // Laps are numbered across the rows: row 2, cell 3 holds lap 23.
            const int32_t lap = row * cells_per_row + c;
            line += lap <= laps ? protocol_time_text(r.lap_ms[lap]) : blank_cell;
            line += "|";
        }
        out.push_back(std::move(line));
    }
    out.push_back(grid_rule);
}

void add_section(std::vector<std::string>& out, const ProtocolInput& in, const std::string& date,
                 int32_t k) {
    const ProtocolRacer& r = in.racers[k];
    out.emplace_back();
    out.push_back(single_rule);
    out.emplace_back();
    add_race_header(out, in, date, "Заезд: ");
    out.emplace_back();
    out.push_back("Номер гонщика: " + std::to_string(k));
    out.emplace_back();
    add_grid(out, r);
    out.emplace_back();
    out.push_back("Место в гонке: " + two_digits(r.place));
    out.push_back("Количество кругов: " + std::to_string(r.laps));
    out.push_back("Суммарное время на финише: " + protocol_time_text(r.finish_ms) + " сек. ");
    out.push_back("Лучшее время: " + protocol_time_text(r.best_lap_ms) + " сек. " +
                  " показано на круге: " + std::to_string(r.best_lap_no));
    out.emplace_back();
}

}  // namespace

// 99 998 ms is the longest time passed on to lap_time_text, so the whole seconds need no more than
// two digits.
std::string protocol_time_text(int32_t ms) {
    // Same form as the scoreboard's, except that the over-limit text keeps the
    // five-character width of the grid cells.
    if (ms >= 99'999) return " >99 ";
    return engine::lap_time_text(ms);
}

std::string protocol_date_text(const platform::LocalDateTime& at) {
    // The widths are minimums, so odd field values could print longer; snprintf cuts the text to
    // the buffer and still terminates it. Hyphens stand in the time too because protocol_base_name
    // puts this text into a file name, where Windows allows no colon.
    char text[40];
    std::snprintf(text, sizeof text, "%02d-%02d-%04d %02d-%02d", at.day, at.month, at.year, at.hour,
                  at.minute);
    return text;
}

std::vector<std::string> protocol_lines(const ProtocolInput& input) {
    // The copy lets the count be clamped once, before the header prints it and the loops below
    // index racers with it.
    ProtocolInput in = input;
    in.racer_count = std::clamp(in.racer_count, 0, engine::racer_slots);
    const std::string date = protocol_date_text(in.event_datetime);

    std::vector<std::string> out;
    // An estimate only; the vector grows if it is short. The fixed lines number 13, and the
    // summary adds two per racer. A section takes 18 lines plus two per grid row, so 45 covers
    // grids of up to 13 rows.
    out.reserve(16 + 2 * in.racer_count + in.racer_count * 45);
    out.emplace_back();
    out.push_back(double_rule);
    out.emplace_back();
    add_race_header(out, in, date, "Тип гонки: ");
    out.emplace_back();
    add_summary(out, in);
    out.push_back(double_rule);
    out.emplace_back();
    for (int32_t k = 1; k <= in.racer_count; ++k) add_section(out, in, date, k);
    return out;
}

std::string protocol_base_name(const engine::RaceData& race) {
    return race.settings.class_token + " " + race.settings.heat_token + " " +
           race.settings.group_token + " " + protocol_date_text(race.settings.event_datetime) +
           ".txt";
}

// Fills everything but the places first, as they depend on all the racers' records together. Slots
// above racer_count keep their zero defaults.
ProtocolInput protocol_snapshot(engine::RaceData& race) {
    ProtocolInput in;
    in.event_datetime = race.settings.event_datetime;
    in.class_text = race.settings.class_text;
    in.heat_text = race.settings.heat_text;
    in.group_text = race.settings.group_text;
    in.interruptions = race.interruptions;

    // The places come from a pass in the confirmed state over this very copy,
    // never from the standings worker's texts, which it may be rewriting now.
    engine::StandingsInput standings;
    standings.state = engine::RaceState::race_finished_confirmed;
    {
        // One hold of the lock fills both the protocol's records and the input of the standings
        // pass. With two holds a crossing could fall between them, and the places would not match
        // the laps printed beside them.
        std::lock_guard lock(race.racers_lock);
        // The count is read once and bounded here, so both copies cover the same racers and stay
        // within their arrays.
        in.racer_count = std::clamp(race.racer_count.load(), 0, engine::racer_slots);
        standings.racer_count = in.racer_count;
        standings.race_start_ms = race.race_start_ms.load();
        for (int32_t k = 1; k <= in.racer_count; ++k) {
            const engine::TRacer& r = race.racers[k];
            ProtocolRacer& p = in.racers[k];
            p.laps = r.laps;
            p.finish_ms = r.finish_ms;
            p.best_lap_ms = r.best_lap_ms;
            p.best_lap_no = r.best_lap_no;
            p.lap_ms = r.lap_ms;
            standings.racers[k] = {r.laps, r.best_lap_ms, r.finish_ms, r.prev_pass_ms};
        }
    }
    // The pass needs only the copy, so it runs after the lock is released and does not hold up
    // whoever records crossings.
    const engine::Standings places = engine::standings_pass(standings);
    for (int32_t k = 1; k <= in.racer_count; ++k) in.racers[k].place = places.place[k];
    return in;
}

}  // namespace protocol
