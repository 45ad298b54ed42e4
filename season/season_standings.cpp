/*
 * Turns day sheets into class standings by giving each person one identity across the season.
 * season_standings first collects the places per class and day and numbers people in the order
 * they appear, then folds the official's decisions into merge chains, then lists undecided
 * lookalikes as offers, and last feeds the merged competitors to rank_season. The numbering must
 * be complete before the decisions are applied, as it decides whose name a merged pair keeps.
 * season_years and default_season derive their answers from the races.
 */
#include "season/season_standings.h"

#include <algorithm>
#include <map>
#include <set>

#include "engine/race_params.h"

namespace season {
namespace {

struct DayPlaces {
    std::vector<std::pair<Person, int32_t>> places;  // in the day's order
};

// The day's places of one class: the final's, then the groups' without the finalists.
DayPlaces class_day_places(const event::ClassSheet& c) {
    DayPlaces out;
    std::set<Person> placed;
    for (const event::SheetRow& row : c.final_ranking.rows) {
        if (!row.named) continue;
        Person p{row.name, row.club};
        // A person listed twice in the final keeps the first place; the set also keeps finalists
        // out of the qualifying pass.
        if (!placed.insert(p).second) continue;
        out.places.emplace_back(p, row.place);
    }
    const int32_t after = static_cast<int32_t>(c.final_ranking.rows.size());
    int32_t last_qualifying = 0, last_place = 0, counted = 0;
    for (const event::SheetRow& row : c.qualifying.rows) {
        Person p{row.name, row.club};
        if (!row.named || placed.count(p) != 0) continue;
        ++counted;
        // Places are renumbered behind the final, and a tie carries over. After a final of 4,
        // qualifying rows 5, 6, 6, 8 outside the final give 4 + 1 = 5, 4 + 2 = 6, 6 again, and 4 +
        // 4 = 8.
        const int32_t place =
            row.place == last_qualifying && last_place > 0 ? last_place : after + counted;
        last_qualifying = row.place;
        last_place = place;
        placed.insert(p);
        out.places.emplace_back(p, place);
    }
    return out;
}

// The person a decision of "the same" makes of another, followed to the first seen.
struct Merges {
    std::map<Person, Person> parent;
    Person root(Person p) const {
        // Ends only because the chains have no loop: season_standings links one root to another,
        // different root.
        for (auto at = parent.find(p); at != parent.end(); at = parent.find(p)) p = at->second;
        return p;
    }
};

int32_t class_rank(const std::string& token) {
    for (std::size_t i = 0; i < engine::class_table.size(); ++i) {
        if (token == engine::class_table[i].token) return static_cast<int32_t>(i);
    }
    // Unknown tokens all rank after the table.
    return static_cast<int32_t>(engine::class_table.size());
}

}  // namespace

std::vector<int32_t> season_years(const std::vector<event::ConfirmedRace>& races) {
    std::set<int32_t> years;
    for (const event::Day& d : event::race_days(races)) years.insert(d.year);
    // Walks the ascending set backwards, so the newest year comes first.
    return {years.rbegin(), years.rend()};
}

SeasonSettings default_season(int32_t year, const std::vector<event::ConfirmedRace>& races) {
    SeasonSettings s;
    s.year = year;
    for (const event::Day& d : event::race_days(races)) {
        // An empty folder stands for the season's own folder, and weight 1 leaves the points
        // unchanged.
        if (d.year == year) s.days.push_back({d, "", 1});
    }
    std::sort(s.days.begin(), s.days.end(),
              [](const SeasonDay& a, const SeasonDay& b) { return a.day < b.day; });
    return s;
}

SeasonStandings season_standings(const SeasonSettings& settings,
                                 const std::vector<event::DaySheet>& sheets,
                                 const std::vector<Decision>& decisions) {
    SeasonStandings out;
    out.settings = settings;
    // The first seen of a pair judged the same stands for both.
    std::map<Person, std::size_t> first_seen;
    std::map<std::string, std::vector<std::vector<std::pair<Person, int32_t>>>> by_class;
    for (std::size_t d = 0; d < sheets.size() && d < settings.days.size(); ++d) {
        for (const event::ClassSheet& c : sheets[d].classes) {
            auto& days = by_class[c.class_token];
            days.resize(settings.days.size());
            for (auto& [person, place] : class_day_places(c).places) {
                // The size before insertion becomes the index, so indexes run from 0 without gaps;
                // everyone below relies on that.
                first_seen.try_emplace(person, first_seen.size());
                days[d].emplace_back(person, place);
            }
        }
    }
    Merges merges;
    for (const Decision& decision : decisions) {
        if (!decision.same) continue;
        const Person ra = merges.root(decision.a), rb = merges.root(decision.b);
        if (ra == rb) continue;
        const auto order = [&first_seen](const Person& p) {
            const auto at = first_seen.find(p);
            // Someone in no sheet sorts last, so a person who did race stays the root.
            return at == first_seen.end() ? SIZE_MAX : at->second;
        };
        if (order(rb) < order(ra)) {
            merges.parent[ra] = rb;
        } else {
            merges.parent[rb] = ra;
        }
    }
    // Offers: alike pairs of the whole season nobody has decided on.
    std::set<std::pair<Person, Person>> decided;
    for (const Decision& decision : decisions) {
        // Stored both ways round, because the offers look a pair up in only one order.
        decided.insert({decision.a, decision.b});
        decided.insert({decision.b, decision.a});
    }
    std::vector<Person> everyone(first_seen.size());
    for (const auto& [person, index] : first_seen) everyone[index] = person;
    for (std::size_t i = 0; i < everyone.size(); ++i) {
        for (std::size_t j = i + 1; j < everyone.size(); ++j) {
            if (likeness(everyone[i], everyone[j]) != Likeness::probably) continue;
            if (decided.count({everyone[i], everyone[j]}) != 0) continue;
            // Covers pairs joined through a third person without a decision of their own.
            if (merges.root(everyone[i]) == merges.root(everyone[j])) continue;
            out.offers.emplace_back(everyone[i], everyone[j]);
        }
    }

    std::vector<std::string> tokens;
    for (const auto& [token, days] : by_class) tokens.push_back(token);
    // Tokens arrive in sorted order from the map, and the stable sort keeps it among those outside
    // class_table.
    std::stable_sort(tokens.begin(), tokens.end(), [](const std::string& a, const std::string& b) {
        return class_rank(a) < class_rank(b);
    });
    SeasonRule rule{settings.points, {}, settings.best_of, settings.min_days};
    for (const SeasonDay& d : settings.days) rule.weights.push_back(d.weight);
    for (const std::string& token : tokens) {
        ClassStandings c;
        c.class_token = token;
        std::map<Person, std::size_t> index;
        std::vector<CompetitorDays> input;
        const auto& days = by_class[token];
        for (std::size_t d = 0; d < days.size(); ++d) {
            if (days[d].empty()) continue;
            // Keeps the day's index in the season, not a count of the class's days, so that
            // rank_season picks the right weight.
            c.days.push_back(d);
            for (const auto& [person, place] : days[d]) {
                const Person who = merges.root(person);
                // competitors and input grow together, so a SeasonRow's competitor index is valid
                // for both.
                auto [at, fresh] = index.try_emplace(who, c.competitors.size());
                if (fresh) {
                    c.competitors.push_back(who);
                    input.emplace_back();
                }
                CompetitorDays& raced = input[at->second];
                // Two entries merged into one person on the same day: the better place counts.
                const int32_t day = static_cast<int32_t>(d);
                auto same_day = std::find_if(raced.places.begin(), raced.places.end(),
                                             [day](const DayPlace& p) { return p.day == day; });
                if (same_day == raced.places.end()) {
                    raced.places.push_back({day, place});
                } else {
                    same_day->place = std::min(same_day->place, place);
                }
            }
        }
        c.rows = rank_season(input, rule);
        out.classes.push_back(std::move(c));
    }
    return out;
}

}  // namespace season
