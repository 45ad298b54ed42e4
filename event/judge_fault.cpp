/*
 * Checks the judges' stations one by one and returns the first fault as text, looking at numbers,
 * link tokens and boat lists. The two sets gather what earlier stations used, so a clash is
 * reported at the later station.
 */
#include "event/judge_fault.h"

#include <algorithm>
#include <set>

#include "engine/race_params.h"

namespace event {
namespace {

constexpr std::size_t token_digits = 32;

// Upper-case digits are refused, so one secret has a single spelling and comparing the texts is
// enough to find duplicates.
bool token_form(const std::string& token) {
    return token.size() == token_digits && std::all_of(token.begin(), token.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

}  // namespace

std::string judge_setup_fault(const JudgeSetup& setup) {
    std::set<int32_t> numbers;
    std::set<std::string> tokens;
    for (const JudgeEntry& j : setup.judges) {
        const std::string station = "Судья " + std::to_string(j.number) + ": ";
        if (j.number < 1) return "номер судьи " + std::to_string(j.number) + " меньше 1";
        if (!numbers.insert(j.number).second) return station + "номер уже занят";
        // A station known by another's secret would count for the other's boats.
        if (!token_form(j.token)) return station + "ключ ссылки не из 32 шестнадцатеричных цифр";
        if (!tokens.insert(j.token).second) return station + "ключ ссылки как у другого судьи";
        // An empty list passes. Comparing each boat with the one before catches both disorder and
        // repeats: 1, 3, 3 fails at the third, since 3 <= 3.
        for (std::size_t i = 0; i < j.boats.size(); ++i) {
            const int32_t boat = j.boats[i];
            if (boat < 1 || boat > engine::keyed_racers) {
                return station + "лодка " + std::to_string(boat) + " вне 1-12";
            }
            if (i > 0 && boat <= j.boats[i - 1]) {
                return station + "лодки не по возрастанию или повторяются";
            }
        }
    }
    return {};
}

}  // namespace event
