#pragma once

#include <string>

#include "event/day_sheet.h"

namespace event {

// What every form of the day's sheet says the same way.
// "Эксперт, 6 мин: финал", "Эксперт, 6 мин: группы"
std::string ranking_title(const std::string& class_token, const Ranking& ranking);
// The rule in one line, with N.
std::string rule_line(int32_t best_of);
// Why a race of the day does not count, or empty when it does.
std::string race_use_text(RaceUse use);
// "Заезд 2, Группа 1, 10:30"
std::string race_line_text(const DayRaceLine& line);

}  // namespace event
