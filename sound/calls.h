#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace sound {

// Masculine ordinals, as a racer or a lap is called: 1 "первый" .. 120 "сто двадцатый".
// Empty outside 1..120.
QString ordinal_word(int32_t n);

// A counted lap: "Третий — седьмой" for racer 3's seventh lap; spoken within lap_call_ms.
QString lap_call(int32_t racer, int32_t lap);
constexpr int32_t lap_call_ms = 1250;

inline const QString minute_call = QStringLiteral("Осталась минута");
inline const QString half_minute_call = QStringLiteral("Тридцать секунд");
inline const QString finish_call = QStringLiteral("Финиш");

// The calls whose moment lies in (before, after] of a race of duration_ms: a minute and
// half a minute before the end. A clock that jumps over both gives only the later one.
QStringList clock_calls(int32_t duration_ms, int32_t before_elapsed_ms, int32_t after_elapsed_ms);

struct Placed {
    int32_t racer = 0;
    int32_t place = 0;  // dense, from 1
    QString name;       // empty where the race day has none
};

// The first three places, racers sharing a place joined by "и": "Первое место — второй, Иванов;
// второе место — пятый; третье место — первый и третий". Empty with no one placed.
QString podium_call(std::vector<Placed> placed);

// Follows what the board shows and says which laps are new.
class LapFollower {
  public:
    // The racer's record now holds laps: the call for its latest lap where that grew.
    QString lap_shown(int32_t racer, int32_t laps);
    // A change that is no crossing (a correction, a restored race): taken without a call.
    void take(int32_t racer, int32_t laps);
    void reset();

  private:
    std::vector<int32_t> laps_ = std::vector<int32_t>(16, 0);
};

}  // namespace sound
