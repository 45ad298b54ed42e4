/*
 * Builds the results sheet of one day from confirmed races and the operator's book. day_sheet
 * picks the day's races, settles which one stands for each heat, and sorts them by class into
 * finals and qualifying. add_race then gathers boats into one row per competitor, and ranked
 * passes those rows through rank_competitors and fills in places and totals. Left-out and replaced
 * races stay in the list of races but add nothing to the rankings.
 */
#include "event/day_sheet.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <tuple>

#include "engine/race_params.h"

namespace event {
namespace {

constexpr std::string_view final_token = "Final";

using CompetitorKey = std::tuple<bool, std::string, int32_t>;  // named, group, number

// Each key in order has its row in rows: add_race adds both together, and ranked relies on it when
// it looks rows up with at().
struct Gathered {
    std::vector<CompetitorKey> order;
    std::map<CompetitorKey, SheetRow> rows;
    std::set<int32_t> heats;
};

int32_t class_rank(const std::string& token) {
    for (std::size_t i = 0; i < engine::class_table.size(); ++i) {
        if (token == engine::class_table[i].token) return static_cast<int32_t>(i);
    }
    // An unknown token ranks after the whole table, so it sorts last instead of being dropped.
    return static_cast<int32_t>(engine::class_table.size());
}

int32_t group_rank(const std::string& token) {
    for (std::size_t i = 0; i < engine::group_table.size(); ++i) {
        if (token == engine::group_table[i].token) return static_cast<int32_t>(i);
    }
    return static_cast<int32_t>(engine::group_table.size());
}

void add_race(Gathered& into, const ConfirmedRace& race, const DayBook& book) {
    const engine::RaceSettings& s = race.settings;
    const int32_t heat = heat_number_of(s.heat_token);
    // Also guards the index into row.heats below; a race whose token gives no usable heat number
    // adds no rows.
    if (heat < 1 || heat > heat_slots) return;
    into.heats.insert(heat);
    const int32_t count = std::clamp(s.racer_count, 0, engine::keyed_racers);
    for (int32_t boat = 1; boat <= count; ++boat) {
        const Entry* entry = entry_for_boat(book.entries, book.overrides, s.class_token,
                                            s.group_token, s.heat_token, boat);
        // The flag keeps an entry with number 3 apart from an unnamed boat 3 of the same group. An
        // entered competitor is keyed by the entry's number, so heats raced in different boats
        // meet in one row.
        const CompetitorKey key{entry != nullptr, s.group_token, entry ? entry->number : boat};
        auto [at, fresh] = into.rows.try_emplace(key);
        SheetRow& row = at->second;
        // Name, club and start number are set once, on the competitor's first race; later races
        // only fill heat cells.
        if (fresh) {
            into.order.push_back(key);
            row.named = entry != nullptr;
            row.name = entry ? entry->name : unnamed_racer(boat, s.group_token);
            if (entry) {
                row.club = entry->club;
                row.start_number = entry->start_number;
            }
            row.group_token = s.group_token;
            row.number = std::get<2>(key);
        }
        HeatCell& cell = row.heats[heat];
        cell.raced = true;
        cell.laps = race.boats[boat].laps;
        // Drops the last digit without rounding: 83457 ms becomes 8345, shown as 83.45.
        cell.centiseconds = race.boats[boat].finish_ms / 10;
        cell.journal_name = race.journal_name;
        cell.boat = boat;
        // If two boats lead to the same row and heat, the later one overwrites the cell, and the
        // earlier one's penalties must not stay with it.
        cell.penalties.clear();
        for (const Penalty& p : book.penalties) {
            if (p.journal_name == race.journal_name && p.boat == boat) cell.penalties.push_back(p);
        }
    }
}

Ranking ranked(Gathered gathered, bool final, int32_t best_of) {
    Ranking out;
    out.final = final;
    out.heats.assign(gathered.heats.begin(), gathered.heats.end());
    // Ties keep the list's order: group, then number, the named before the unnamed.
    std::sort(gathered.order.begin(), gathered.order.end(),
              [](const CompetitorKey& a, const CompetitorKey& b) {
                  // The named flag is negated because false sorts before true.
                  return std::tuple(group_rank(std::get<1>(a)), std::get<2>(a), !std::get<0>(a)) <
                         std::tuple(group_rank(std::get<1>(b)), std::get<2>(b), !std::get<0>(b));
              });
    std::vector<CompetitorHeats> input;
    // input is filled in the sequence of gathered.order, so a competitor index from
    // rank_competitors is also an index into order.
    for (const CompetitorKey& key : gathered.order) {
        CompetitorHeats c;
        const SheetRow& row = gathered.rows.at(key);
        for (int32_t h = 1; h <= heat_slots; ++h) {
            const HeatCell& cell = row.heats[h];
            if (!cell.raced) continue;
            c.heats.push_back(
                {h, cell.laps, cell.centiseconds, static_cast<int32_t>(cell.penalties.size())});
        }
        input.push_back(std::move(c));
    }
    for (const RankedCompetitor& r : rank_competitors(input, best_of)) {
        SheetRow row = gathered.rows.at(gathered.order[r.competitor]);
        row.place = r.place;
        row.total_laps = r.total_laps;
        row.total_centiseconds = r.total_centiseconds;
        for (int32_t h : r.counted_heats) row.heats[h].counted = true;
        // Sums the penalties of all heats, including those that did not count towards the total.
        for (int32_t h = 1; h <= heat_slots; ++h) {
            row.penalty_laps += static_cast<int32_t>(row.heats[h].penalties.size());
        }
        out.rows.push_back(std::move(row));
    }
    return out;
}

}  // namespace

std::vector<Day> race_days(const std::vector<ConfirmedRace>& races) {
    std::set<Day> days;
    for (const ConfirmedRace& r : races) days.insert(day_of(r.settings.event_datetime));
    // A set holds each day once in ascending order; reading it backwards puts the newest first.
    return {days.rbegin(), days.rend()};
}

DaySheet day_sheet(const Day& day, const std::vector<ConfirmedRace>& races,
                   const std::vector<RaceNote>& notes, const DayBook& book) {
    DaySheet sheet;
    sheet.day = day;
    // The same range that rank_competitors applies, so the number on the sheet is the one used.
    sheet.best_of = std::clamp(book.best_of, 1, max_best_of);
    sheet.notes = notes;

    std::vector<const ConfirmedRace*> today;
    for (const ConfirmedRace& r : races) {
        // The day comes from the date in the race's settings, while the order within the day comes
        // from the arming time.
        if (day_of(r.settings.event_datetime) == day) today.push_back(&r);
    }
    std::stable_sort(today.begin(), today.end(),
                     [](const ConfirmedRace* a, const ConfirmedRace* b) {
                         return std::tie(a->armed_wall_ms, a->journal_name) <
                                std::tie(b->armed_wall_ms, b->journal_name);
                     });
    // The latest confirmation of a heat is the one that counts.
    std::map<std::tuple<std::string, std::string, std::string>, const ConfirmedRace*> latest;
    for (const ConfirmedRace* r : today) {
        if (std::find(book.left_out.begin(), book.left_out.end(), r->journal_name) !=
            book.left_out.end()) {
            continue;
        }
        // Races come in arming order, so a later one overwrites an earlier one of the same class,
        // group and heat. Left-out races were skipped before this: if A is armed first, then B for
        // the same heat, and B is left out, A counts again.
        latest[{r->settings.class_token, r->settings.group_token, r->settings.heat_token}] = r;
    }
    std::map<std::string, std::pair<Gathered, Gathered>> by_class;  // final, qualifying
    for (const ConfirmedRace* r : today) {
        DayRaceLine line{r->journal_name, r->settings, RaceUse::counted};
        const auto at =
            latest.find({r->settings.class_token, r->settings.group_token, r->settings.heat_token});
        // Compared by address: the race counts only if it is the very one kept for its heat.
        if (at == latest.end() || at->second != r) {
            const bool left_out = std::find(book.left_out.begin(), book.left_out.end(),
                                            r->journal_name) != book.left_out.end();
            line.use = left_out ? RaceUse::left_out : RaceUse::replaced;
        }
        sheet.races.push_back(std::move(line));
        if (at == latest.end() || at->second != r) continue;
        auto& pair = by_class[r->settings.class_token];
        add_race(r->settings.group_token == final_token ? pair.first : pair.second, *r, book);
    }
    // The map gives classes in token order, and the stable sort below keeps that order among
    // classes missing from the table.
    for (auto& [token, pair] : by_class) {
        ClassSheet c;
        c.class_token = token;
        c.final_ranking = ranked(std::move(pair.first), true, sheet.best_of);
        c.qualifying = ranked(std::move(pair.second), false, sheet.best_of);
        sheet.classes.push_back(std::move(c));
    }
    std::stable_sort(sheet.classes.begin(), sheet.classes.end(),
                     [](const ClassSheet& a, const ClassSheet& b) {
                         return class_rank(a.class_token) < class_rank(b.class_token);
                     });
    return sheet;
}

std::string centiseconds_text(int64_t centiseconds) {
    char text[32];
    // The remainder is padded to two digits: 8305 gives "83.05", not "83.5".
    std::snprintf(text, sizeof text, "%lld.%02lld", static_cast<long long>(centiseconds / 100),
                  static_cast<long long>(centiseconds % 100));
    return text;
}

std::string entry_name(const DayBook& book, const engine::RaceSettings& race, int32_t boat) {
    const Entry* entry = entry_for_boat(book.entries, book.overrides, race.class_token,
                                        race.group_token, race.heat_token, boat);
    return entry ? entry->name : std::string();
}

}  // namespace event
