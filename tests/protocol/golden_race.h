/*
 * Holds one fixed race as expected text, as race data and as protocol input, for tests to compare.
 * The race data is filled from the lap arrays, and the input is built from that race data, so
 * these two agree by themselves. The text is written out by hand: a changed lap, name or date must
 * be changed there as well.
 */
#pragma once

// The two-racer race whose protocol is known byte for byte: racer 1 finished
// 12 laps and crossed 12.34 s after the finish; racer 2 completed 3 laps, one
// of them over the limit, and did not cross after the finish.

#include <QByteArray>
#include <QString>
#include <QStringEncoder>
#include <array>
#include <cstdint>
#include <initializer_list>

#include "engine/race_data.h"
#include "protocol/protocol_text.h"

namespace golden {

// Lines 16 of both racer sections end with a blank.
inline constexpr const char* text = R"(
=============================================================

Дата и время гонки: 05-07-2007 14-30
Гонка в классе: Эксперт, 6 мин
Тип гонки: Заезд 1
Группа: Группа 2
Количество участников: 2

Номер  Место  Кругов  Секунд
____________________________
 01     01      12      12,34
____________________________
 02     02      3      00,00
____________________________
=============================================================


_____________________________________________________________

Дата и время гонки: 05-07-2007 14-30
Гонка в классе: Эксперт, 6 мин
Заезд: Заезд 1
Группа: Группа 2
Количество участников: 2

Номер гонщика: 1

 ___________________________________________________________
|31,25|29,87|30,41|30,02|29,95|30,11|29,99|30,20|30,05|29,93|
 ___________________________________________________________
|30,30|30,12|     |     |     |     |     |     |     |     |
 ___________________________________________________________

Место в гонке: 01
Количество кругов: 12
Суммарное время на финише: 12,34 сек. 
Лучшее время: 29,87 сек.  показано на круге: 2


_____________________________________________________________

Дата и время гонки: 05-07-2007 14-30
Гонка в классе: Эксперт, 6 мин
Заезд: Заезд 1
Группа: Группа 2
Количество участников: 2

Номер гонщика: 2

 ___________________________________________________________
|35,12| >99 |34,80|     |     |     |     |     |     |     |
 ___________________________________________________________

Место в гонке: 02
Количество кругов: 3
Суммарное время на финише: 00,00 сек. 
Лучшее время: 34,80 сек.  показано на круге: 3

)";

// The expected file: every line, the last empty one included, ends with CR LF.
inline QByteArray file_bytes() {
    // The raw string starts with a line break right after its opening bracket, so the file begins
    // with an empty line.
    QString lines = QString::fromUtf8(text);
    lines.replace("\n", "\r\n");
    // Uses Qt's encoder directly and not the project's own, so the expected bytes do not come from
    // the code they check.
    QStringEncoder to1251("windows-1251");
    return to1251(lines);
}

// Milliseconds, shown in hundredths: 31'250 appears as 31,25. The best is lap 2 with 29'870.
inline const std::array<int32_t, 12> racer1_laps{31'250, 29'870, 30'410, 30'020, 29'950, 30'110,
                                                 29'990, 30'200, 30'050, 29'930, 30'300, 30'120};
// The second lap, 100'250, is the one shown as >99.
inline const std::array<int32_t, 3> racer2_laps{35'120, 100'250, 34'800};

template <typename Laps>
void fill(engine::TRacer& r, const Laps& laps, int32_t finish_ms, int32_t best_no) {
    // Laps count from 1 in the racer and from 0 in the array, so lap_ms[0] is not touched, and
    // entries past the last lap keep what they held.
    r.laps = static_cast<int32_t>(laps.size());
    for (int32_t i = 1; i <= r.laps; ++i) r.lap_ms[i] = laps[i - 1];
    r.best_lap_no = best_no;
    // The best lap is given, not searched for, and must lie from 1 to the number of laps. For
    // racer 2, number 3 takes laps[2], 34'800.
    r.best_lap_ms = laps[best_no - 1];
    r.finish_ms = finish_ms;
    r.closed = true;
}

inline void fill_race(engine::RaceData& race) {
    race.racer_count = 2;
    race.race_state = engine::RaceState::race_finished_confirmed;
    // The final 12 does not appear in the text, which stops at 14-30.
    race.settings.event_datetime = {2007, 7, 5, 14, 30, 12};
    race.settings.class_token = "Eco-expert";
    race.settings.heat_token = "Race1";
    race.settings.group_token = "Group2";
    race.settings.class_text = "Эксперт, 6 мин";
    race.settings.heat_text = "Заезд 1";
    race.settings.group_text = "Группа 2";
    // 12'345 appears as 12,34: the last digit is cut off, not rounded up. The 0 of racer 2 appears
    // as 00,00.
    fill(race.racers[1], racer1_laps, 12'345, 2);
    fill(race.racers[2], racer2_laps, 0, 3);
}

inline protocol::ProtocolInput input() {
    engine::RaceData race;
    fill_race(race);
    protocol::ProtocolInput in;
    in.event_datetime = race.settings.event_datetime;
    in.class_text = race.settings.class_text;
    in.heat_text = race.settings.heat_text;
    in.group_text = race.settings.group_text;
    in.racer_count = 2;
    for (int k = 1; k <= 2; ++k) {
        const engine::TRacer& r = race.racers[k];
        // The values go in by position, so their order must follow the members of the input's
        // racer type.
        in.racers[k] = {r.laps, r.finish_ms, r.best_lap_ms, r.best_lap_no, r.lap_ms, k};
    }
    return in;
}

}  // namespace golden
