#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "event/day_races.h"
#include "event/day_sheet.h"
#include "season/same_person.h"
#include "season/season_rule.h"

namespace season {

// A race day of the season and where its journals are.
struct SeasonDay {
    event::Day day;
    std::string folder;  // UTF-8; empty: the season's own folder
    int32_t weight = 1;
    bool operator==(const SeasonDay&) const = default;
};

// What the official sets for a season; until then every race day of the year in the folder,
// each weighing 1, every day counted, nobody left unranked, the default points.
struct SeasonSettings {
    int32_t year = 0;
    std::vector<SeasonDay> days;  // in date order
    int32_t best_of = 0;          // 0: every day
    int32_t min_days = 0;
    std::vector<int32_t> points = default_points_table();
    bool operator==(const SeasonSettings&) const = default;
};
SeasonSettings default_season(int32_t year, const std::vector<event::ConfirmedRace>& races);
// The years of the folder's race days, the latest first.
std::vector<int32_t> season_years(const std::vector<event::ConfirmedRace>& races);

// The official's word on two people the names alone do not tell apart.
struct Decision {
    Person a, b;
    bool same = false;
    bool operator==(const Decision&) const = default;
};

struct ClassStandings {
    std::string class_token;
    std::vector<std::size_t> days;    // the season's days the class raced on, in date order
    std::vector<Person> competitors;  // the rows' competitor indices point here
    std::vector<SeasonRow> rows;      // ranked
};

struct SeasonStandings {
    SeasonSettings settings;
    std::vector<ClassStandings> classes;            // in the board's order of classes
    std::vector<std::pair<Person, Person>> offers;  // probably the same, not yet decided
};

// A competitor's place on a day: the final's where the day had one (the finalists first), the
// others after them in the groups' order. Boats without an entry are nobody of the season.
// `sheets` holds one day sheet per settings.days, in that order.
SeasonStandings season_standings(const SeasonSettings& settings,
                                 const std::vector<event::DaySheet>& sheets,
                                 const std::vector<Decision>& decisions);

}  // namespace season
