/*
 * Scores competitors day by day, picks the days that count, and orders the result with a pairwise
 * comparison. rank_season builds a Scored for each competitor, whose two maps exist for the
 * tie-breaks in compare, then sorts, and hands out places in a separate pass that asks compare
 * again whether neighbours are tied.
 */
#include "season/season_rule.h"

#include <algorithm>
#include <map>

namespace season {
namespace {

struct Scored {
    SeasonRow row;
    bool ranked = false;
    std::map<int32_t, int32_t> counted_places;  // place -> how many counted days
    std::map<int32_t, int32_t> place_by_day;
};

// Negative when a is ahead of b, positive when b is, 0 when the rule cannot part them.
int compare(const Scored& a, const Scored& b) {
    if (a.row.points != b.row.points) return a.row.points > b.row.points ? -1 : 1;
    auto ia = a.counted_places.begin(), ib = b.counted_places.begin();
    // Both maps run from the best place up, and an exhausted one stands at INT32_MAX. With a at
    // {1: 2 days, 3: 1 day} and b at {1: 2 days, 2: 1 day}, place 1 is level, then place 2 gives 0
    // against 1 and b is ahead.
    while (ia != a.counted_places.end() || ib != b.counted_places.end()) {
        // The better place first: whoever has it more often (or at all) is ahead.
        const int32_t pa = ia != a.counted_places.end() ? ia->first : INT32_MAX;
        const int32_t pb = ib != b.counted_places.end() ? ib->first : INT32_MAX;
        const int32_t place = std::min(pa, pb);
        const int32_t na = pa == place ? ia->second : 0;
        const int32_t nb = pb == place ? ib->second : 0;
        if (na != nb) return na > nb ? -1 : 1;
        if (pa == place) ++ia;
        if (pb == place) ++ib;
    }
    // Days that did not count are in place_by_day as well. The latest common day alone decides:
    // equal places there end the search with a tie.
    for (auto day = a.place_by_day.rbegin(); day != a.place_by_day.rend(); ++day) {
        const auto other = b.place_by_day.find(day->first);
        if (other == b.place_by_day.end()) continue;
        if (day->second != other->second) return day->second < other->second ? -1 : 1;
        return 0;
    }
    return 0;
}

}  // namespace

std::vector<int32_t> default_points_table() {
    std::vector<int32_t> table = {100, 90, 82, 74, 66, 60, 54, 50, 46, 42};
    // Adds 20 values, 40 down to 2, so with the ten above and the final 1 the table covers places
    // 1 to 31.
    for (int32_t p = 40; p >= 2; p -= 2) table.push_back(p);
    table.push_back(1);
    return table;
}

int32_t points_for_place(const std::vector<int32_t>& table, int32_t place) {
    if (table.empty() || place < 1) return 0;
    const std::size_t at = static_cast<std::size_t>(place - 1);
    return at < table.size() ? table[at] : table.back();
}

std::vector<SeasonRow> rank_season(const std::vector<CompetitorDays>& competitors,
                                   const SeasonRule& rule) {
    std::vector<Scored> scored;
    scored.reserve(competitors.size());
    for (std::size_t i = 0; i < competitors.size(); ++i) {
        Scored s;
        s.row.competitor = i;
        for (const DayPlace& p : competitors[i].places) {
            // A second entry for the same day is dropped, so the first valid one given stands.
            if (p.place < 1 || p.day < 0 || s.place_by_day.count(p.day) != 0) continue;
            const std::size_t d = static_cast<std::size_t>(p.day);
            const int32_t weight = d < rule.weights.size() ? rule.weights[d] : 1;
            s.row.days.push_back({p.day, p.place, points_for_place(rule.points, p.place) * weight});
            s.place_by_day[p.day] = p.place;
        }
        std::sort(s.row.days.begin(), s.row.days.end(),
                  [](const DayScore& a, const DayScore& b) { return a.day < b.day; });
        std::vector<DayScore*> best;
        // The pointers go into row.days, so that vector must not grow or be re-sorted until the
        // counting is done.
        for (DayScore& d : s.row.days) best.push_back(&d);
        std::stable_sort(best.begin(), best.end(), [](const DayScore* a, const DayScore* b) {
            return a->points > b->points;
        });
        const std::size_t take =
            rule.best_of > 0 ? static_cast<std::size_t>(rule.best_of) : best.size();
        for (std::size_t k = 0; k < best.size() && k < take; ++k) {
            best[k]->counted = true;
            s.row.points += best[k]->points;
            ++s.counted_places[best[k]->place];
        }
        s.ranked = static_cast<int32_t>(s.row.days.size()) >= rule.min_days;
        scored.push_back(std::move(s));
    }
    // The last-day tie-break need not be transitive, so an insertion sort keeps the order of
    // input wherever the rule cannot part two competitors.
    for (std::size_t i = 1; i < scored.size(); ++i) {
        for (std::size_t j = i; j > 0; --j) {
            Scored& a = scored[j - 1];
            Scored& b = scored[j];
            const bool b_ahead =
                (b.ranked && !a.ranked) || (a.ranked == b.ranked && compare(b, a) < 0);
            if (!b_ahead) break;
            std::swap(a, b);
        }
    }
    std::vector<int32_t> places(scored.size(), 0);
    for (std::size_t r = 0; r < scored.size(); ++r) {
        if (!scored[r].ranked) continue;
        // Ranked rows come first, so the row before a ranked one is ranked too. A tie for second
        // gives 1, 2, 2, and the next takes r + 1 = 4.
        const bool shared = r > 0 && compare(scored[r - 1], scored[r]) == 0;
        places[r] = shared ? places[r - 1] : static_cast<int32_t>(r + 1);
    }
    std::vector<SeasonRow> rows;
    rows.reserve(scored.size());
    for (std::size_t r = 0; r < scored.size(); ++r) {
        rows.push_back(std::move(scored[r].row));
        rows.back().place = places[r];
    }
    return rows;
}

}  // namespace season
