/*
 * Holds the wording that the page and the spreadsheet share, so that a change here reaches both.
 * Each function builds its string from its arguments alone and keeps no state.
 */
#include "event/sheet_texts.h"

#include <cstdio>

#include "event/entries.h"

namespace event {

std::string ranking_title(const std::string& class_token, const Ranking& ranking) {
    return class_text_of(class_token) + (ranking.final ? ": финал" : ": группы");
}

std::string rule_line(int32_t best_of) {
    return "Засчитываются " + std::to_string(best_of) +
           " лучших заезда каждого участника (по кругам, при равных кругах — по секундам); места "
           "по "
           "сумме кругов, при равной сумме — по сумме секунд, меньше лучше; штраф снимает круг в "
           "своём заезде.";
}

std::string race_use_text(RaceUse use) {
    switch (use) {
        case RaceUse::counted:
            return {};
        case RaceUse::replaced:
            return "заменён повторным заездом";
        case RaceUse::left_out:
            return "не учитывается";
    }
    return {};
}

std::string race_line_text(const DayRaceLine& line) {
    // Exactly enough: a remainder of 100 takes at most three characters, as in -59, so two of
    // them, the colon and the closing zero make 8.
    char at[8];
    std::snprintf(at, sizeof at, "%02d:%02d", line.settings.event_datetime.hour % 100,
                  line.settings.event_datetime.minute % 100);
    return class_text_of(line.settings.class_token) + ", " +
           heat_text_of(line.settings.heat_token) + ", " +
           group_text_of(line.settings.group_token) + ", " + at;
}

}  // namespace event
