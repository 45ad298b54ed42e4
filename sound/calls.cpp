/*
 * Builds the Russian phrases to be spoken for laps, race time and the podium. Numbers become
 * ordinal words through ordinal_word(), and an empty result means there is nothing to say.
 * LapFollower remembers the last lap count per racer so that lap_shown() gives a phrase just when
 * the count grows.
 */
#include "sound/calls.h"

#include <algorithm>
#include <array>

namespace sound {
namespace {

// Indexed by the number itself; slot 0 is a filler, as ordinal_word() does not pass 0 on.
constexpr std::array<const char*, 20> ordinal_below_20 = {"",
                                                          "первый",
                                                          "второй",
                                                          "третий",
                                                          "четвёртый",
                                                          "пятый",
                                                          "шестой",
                                                          "седьмой",
                                                          "восьмой",
                                                          "девятый",
                                                          "десятый",
                                                          "одиннадцатый",
                                                          "двенадцатый",
                                                          "тринадцатый",
                                                          "четырнадцатый",
                                                          "пятнадцатый",
                                                          "шестнадцатый",
                                                          "семнадцатый",
                                                          "восемнадцатый",
                                                          "девятнадцатый"};
constexpr std::array<const char*, 10> tens_ordinal = {"",
                                                      "",
                                                      "двадцатый",
                                                      "тридцатый",
                                                      "сороковой",
                                                      "пятидесятый",
                                                      "шестидесятый",
                                                      "семидесятый",
                                                      "восьмидесятый",
                                                      "девяностый"};
constexpr std::array<const char*, 10> tens_cardinal = {
    "",          "",           "двадцать",  "тридцать",    "сорок",
    "пятьдесят", "шестьдесят", "семьдесят", "восемьдесят", "девяносто"};
constexpr std::array<const char*, 3> place_words = {"первое место", "второе место", "третье место"};

// Expects 0 to 99. Only the last word of a compound is ordinal: 42 joins tens_cardinal[4] and
// ordinal_below_20[2] into "сорок второй", while 40 takes "сороковой" from tens_ordinal.
QString below_100(int32_t n) {
    if (n < 20) return QString::fromUtf8(ordinal_below_20[n]);
    if (n % 10 == 0) return QString::fromUtf8(tens_ordinal[n / 10]);
    return QString::fromUtf8(tens_cardinal[n / 10]) + QLatin1Char(' ') +
           QString::fromUtf8(ordinal_below_20[n % 10]);
}

QString capitalised(QString text) {
    if (!text.isEmpty()) text[0] = text[0].toUpper();
    return text;
}

const QString dash = QStringLiteral(" — ");

}  // namespace

// Covers 1 to 120 and gives an empty string outside it. 100 has its own word; 115 becomes "сто "
// plus the word for 15.
QString ordinal_word(int32_t n) {
    if (n < 1 || n > 120) return {};
    if (n < 100) return below_100(n);
    if (n == 100) return QStringLiteral("сотый");
    return QStringLiteral("сто ") + below_100(n - 100);
}

QString lap_call(int32_t racer, int32_t lap) {
    const QString who = ordinal_word(racer);
    const QString which = ordinal_word(lap);
    if (who.isEmpty() || which.isEmpty()) return {};
    return capitalised(who) + dash + which;
}

// A warning falls due when its moment lies after before_elapsed_ms and at or before
// after_elapsed_ms, so adjoining steps give it once. For a 120'000 ms race the moments are 60'000
// and 90'000; a step from 50'000 to 95'000 passes both, and the later replaces the earlier in the
// list.
QStringList clock_calls(int32_t duration_ms, int32_t before_elapsed_ms, int32_t after_elapsed_ms) {
    struct Moment {
        int32_t before_end_ms;
        const QString* call;
    };
    const Moment moments[] = {{60'000, &minute_call}, {30'000, &half_minute_call}};
    QStringList calls;
    for (const Moment& m : moments) {
        const int32_t at = duration_ms - m.before_end_ms;
        // A race no longer than the warning has nothing to warn of.
        if (at <= 0) continue;
        if (before_elapsed_ms < at && after_elapsed_ms >= at) calls = QStringList{*m.call};
    }
    return calls;
}

// Sorts its own copy by place, then by racer, so those sharing a place are read in number order.
// Racers 5 and 2 on place 1 and racer 7 on place 3 give "Первое место — второй и пятый; третье
// место — седьмой": an empty place is skipped, as is a racer without an ordinal word.
QString podium_call(std::vector<Placed> placed) {
    std::sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        return a.place != b.place ? a.place < b.place : a.racer < b.racer;
    });
    QStringList parts;
    for (int32_t place = 1; place <= 3; ++place) {
        QStringList racers;
        for (const Placed& p : placed) {
            if (p.place != place || ordinal_word(p.racer).isEmpty()) continue;
            QString who = ordinal_word(p.racer);
            if (!p.name.trimmed().isEmpty()) who += QStringLiteral(", ") + p.name.trimmed();
            racers << who;
        }
        if (racers.isEmpty()) continue;
        parts << QString::fromUtf8(place_words[place - 1]) + dash +
                     racers.join(QStringLiteral(" и "));
    }
    return capitalised(parts.join(QStringLiteral("; ")));
}

// The racer number is the index into laps_, so slot 0 stays unused. The count is stored even when
// it falls: after 5, 4, 5 the last 5 is called again. A jump from 3 to 5 calls just the fifth lap.
QString LapFollower::lap_shown(int32_t racer, int32_t laps) {
    if (racer < 1 || racer >= static_cast<int32_t>(laps_.size())) return {};
    const bool grew = laps > laps_[racer];
    laps_[racer] = laps;
    return grew ? lap_call(racer, laps) : QString{};
}

// Records the count without a call, so lap_shown() stays silent until the racer goes beyond it.
void LapFollower::take(int32_t racer, int32_t laps) {
    if (racer < 1 || racer >= static_cast<int32_t>(laps_.size())) return;
    laps_[racer] = laps;
}

void LapFollower::reset() {
    std::fill(laps_.begin(), laps_.end(), 0);
}

}  // namespace sound
