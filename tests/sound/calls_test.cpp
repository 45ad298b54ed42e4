// The calls' texts: the words for racers and laps, the time calls of each class, the podium.
#include "sound/calls.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "../support/nasty_names.h"
#include "engine/race_params.h"

// Feeds tables of numbers, clock readings and placings to the call builders and compares the texts
// that come back letter for letter; an empty text stands for no call. The builders get their whole
// input as arguments, while LapFollower remembers the laps seen per racer, so the lines of its
// test depend on those before them. PrintTo makes a failed comparison readable and stays in the
// global namespace with QString, where Google Test finds it by argument-dependent lookup.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {

// The name ends up in the test's name, so it must be unique in its table and hold just letters,
// digits and underscores.
struct WordCase {
    const char* name;
    int32_t n;
    const char* word;
};

class OrdinalWords : public ::testing::TestWithParam<WordCase> {};

TEST_P(OrdinalWords, SaysTheNumber) {
    EXPECT_EQ(sound::ordinal_word(GetParam().n), QString::fromUtf8(GetParam().word));
}

// In a compound number just the last word is an ordinal: 40 is "сороковой", but 42 is "сорок
// второй". The rows 0, 121 and -3 lie outside 1 to 120 and must give an empty text.
INSTANTIATE_TEST_SUITE_P(
    Table, OrdinalWords,
    ::testing::Values(
        WordCase{"zero", 0, ""}, WordCase{"one", 1, "первый"}, WordCase{"three", 3, "третий"},
        WordCase{"four", 4, "четвёртый"}, WordCase{"seven", 7, "седьмой"},
        WordCase{"ten", 10, "десятый"}, WordCase{"eleven", 11, "одиннадцатый"},
        WordCase{"twelve", 12, "двенадцатый"}, WordCase{"nineteen", 19, "девятнадцатый"},
        WordCase{"twenty", 20, "двадцатый"}, WordCase{"twenty_one", 21, "двадцать первый"},
        WordCase{"forty", 40, "сороковой"}, WordCase{"forty_two", 42, "сорок второй"},
        WordCase{"seventy_four", 74, "семьдесят четвёртый"}, WordCase{"ninety", 90, "девяностый"},
        WordCase{"ninety_nine", 99, "девяносто девятый"}, WordCase{"hundred", 100, "сотый"},
        WordCase{"hundred_one", 101, "сто первый"}, WordCase{"hundred_ten", 110, "сто десятый"},
        WordCase{"hundred_nineteen", 119, "сто девятнадцатый"},
        WordCase{"hundred_twenty", 120, "сто двадцатый"}, WordCase{"past_the_laps", 121, ""},
        WordCase{"negative", -3, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OrdinalWords, EveryLapHasAWordOfItsOwn) {
    std::set<QString> words;
    for (int32_t n = 1; n <= 120; ++n) {
        const QString word = sound::ordinal_word(n);
        EXPECT_FALSE(word.isEmpty()) << n;
        // Catches a joining space left over where a number has no further part, as 20 or 100 with
        // no units.
        EXPECT_EQ(word, word.trimmed()) << n;
        EXPECT_FALSE(word.contains(QStringLiteral("  "))) << n;
        words.insert(word);
    }
    EXPECT_EQ(words.size(), 120U);
}

struct LapCase {
    const char* name;
    int32_t racer;
    int32_t lap;
    const char* call;
};

class LapCalls : public ::testing::TestWithParam<LapCase> {};

TEST_P(LapCalls, NamesRacerThenLap) {
    EXPECT_EQ(sound::lap_call(GetParam().racer, GetParam().lap),
              QString::fromUtf8(GetParam().call));
}

// If either number has no word the whole call is empty: racer 2 with lap 121 must not come out as
// half a call.
INSTANTIATE_TEST_SUITE_P(
    Table, LapCalls,
    ::testing::Values(LapCase{"third_seventh", 3, 7, "Третий — седьмой"},
                      LapCase{"first_first", 1, 1, "Первый — первый"},
                      LapCase{"twelfth_last", 12, 120, "Двенадцатый — сто двадцатый"},
                      LapCase{"eleventh_fifty_third", 11, 53, "Одиннадцатый — пятьдесят третий"},
                      LapCase{"fourth_hundredth", 4, 100, "Четвёртый — сотый"},
                      LapCase{"no_racer", 0, 5, ""}, LapCase{"no_lap", 2, 0, ""},
                      LapCase{"past_the_laps", 2, 121, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The whole race of each class, the clock shown every 50 ms: the two calls, each once, at
// their moment.
class ClockCallsOfClass : public ::testing::TestWithParam<size_t> {};

TEST_P(ClockCallsOfClass, MinuteThenHalfMinuteBeforeTheEnd) {
    const int32_t duration = engine::class_table[GetParam()].race_duration_ms;
    struct Heard {
        int32_t at;
        QString call;
        bool operator==(const Heard&) const = default;
    };
    std::vector<Heard> heard;
    // The old t goes to before and then t moves on, so the steps join without gap or overlap: 0 to
    // 50, 50 to 100 and so on.
    for (int32_t t = 50, before = 0; t < duration; before = t, t += 50) {
        for (const QString& call : sound::clock_calls(duration, before, t))
            heard.push_back({t, call});
    }
    // These exact moments are met only if the class's duration is a multiple of 50 and longer than
    // a minute. With 300'000 they are 240'000 and 270'000.
    const std::vector<Heard> expected = {{duration - 60'000, sound::minute_call},
                                         {duration - 30'000, sound::half_minute_call}};
    ASSERT_EQ(heard.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(heard[i].at, expected[i].at) << i;
        EXPECT_EQ(heard[i].call, expected[i].call) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Classes, ClockCallsOfClass, ::testing::Range<size_t>(0, 5), [](const auto& info) {
        // Google Test takes no hyphen in a test name, so the token's first four characters are
        // cut; substr throws on a shorter token.
        return std::string(engine::class_table[info.param].token).substr(4);  // "Eco-"
    });

struct ClockCase {
    const char* name;
    int32_t duration;
    int32_t before;
    int32_t after;
    QStringList calls;
};

class ClockCalls : public ::testing::TestWithParam<ClockCase> {};

TEST_P(ClockCalls, Table) {
    const ClockCase& c = GetParam();
    EXPECT_EQ(sound::clock_calls(c.duration, c.before, c.after), c.calls);
}

// A call is due when its moment lies after before and no later than after. At 300'000 the minute
// falls on 240'000: the step from 239'999 to 240'000 calls it, the one from 240'000 to 240'050
// does not. In a 60'000 race it falls on 0, where the clock starts, so it stays silent.
INSTANTIATE_TEST_SUITE_P(
    Table, ClockCalls,
    ::testing::Values(
        ClockCase{"just_before_the_minute", 300'000, 239'000, 239'999, {}},
        ClockCase{"on_the_minute", 300'000, 239'999, 240'000, {sound::minute_call}},
        ClockCase{"just_after_the_minute", 300'000, 240'000, 240'050, {}},
        ClockCase{"over_both_only_the_later", 300'000, 200'000, 280'000, {sound::half_minute_call}},
        ClockCase{"one_minute_race_no_minute_call", 60'000, 0, 1'000, {}},
        ClockCase{"one_minute_race_half_minute", 60'000, 29'990, 30'000, {sound::half_minute_call}},
        ClockCase{"half_minute_race_nothing", 30'000, 0, 30'000, {}},
        ClockCase{"clock_standing", 300'000, 240'000, 240'000, {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct PodiumCase {
    const char* name;
    std::vector<sound::Placed> placed;
    const char* call;
};

class PodiumCalls : public ::testing::TestWithParam<PodiumCase> {};

TEST_P(PodiumCalls, FirstThreePlaces) {
    EXPECT_EQ(sound::podium_call(GetParam().placed), QString::fromUtf8(GetParam().call));
}

// A name that looks like a format marker is spoken as it is, after its racer and place.
TEST(PodiumCallNames, LikeFormatMarkersAreSpokenAsTheyAre) {
    for (const char* nasty : test_support::nasty_names) {
        const QString name = QString::fromUtf8(nasty);
        // Second place is passed first, so the ordering is checked too. The expected text is
        // joined with + because QString::arg would replace a marker such as %1 inside the name.
        EXPECT_EQ(sound::podium_call({{2, 2, name + " 2"}, {1, 1, name}}),
                  QStringLiteral("Первое место — первый, ") + name +
                      QStringLiteral("; второе место — второй, ") + name + " 2");
    }
}

const QString ivanov = QStringLiteral("Иванов");
const QString petrova = QStringLiteral("Петрова");

// Each entry is racer, place, name. The place decides the order; names are trimmed, and a blank
// one goes together with its comma. Racers 3 and 1 sharing first place are joined by "и", lower
// number first, and places past the third are left out.
INSTANTIATE_TEST_SUITE_P(
    Table, PodiumCalls,
    ::testing::Values(
        PodiumCase{"without_names",
                   {{1, 3, {}}, {2, 1, {}}, {5, 2, {}}, {4, 4, {}}},
                   "Первое место — второй; второе место — пятый; третье место — первый"},
        PodiumCase{"with_names",
                   {{1, 3, {}}, {2, 1, ivanov}, {5, 2, QStringLiteral(" Петрова ")}},
                   "Первое место — второй, Иванов; второе место — пятый, Петрова; третье "
                   "место — первый"},
        PodiumCase{"blank_name_is_none", {{7, 1, QStringLiteral("  ")}}, "Первое место — седьмой"},
        PodiumCase{"shared_place",
                   {{3, 1, {}}, {1, 1, petrova}, {2, 2, {}}},
                   "Первое место — первый, Петрова и третий; второе место — второй"},
        PodiumCase{
            "two_racers", {{2, 2, {}}, {1, 1, {}}}, "Первое место — первый; второе место — второй"},
        PodiumCase{"no_one", {}, ""}, PodiumCase{"fourth_only", {{9, 4, {}}}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LapFollower, CallsOnlyLapsThatGrew) {
    sound::LapFollower laps;
    EXPECT_EQ(laps.lap_shown(3, 1), sound::lap_call(3, 1));
    EXPECT_EQ(laps.lap_shown(3, 1), QString{}) << "a panel shown again is no lap";
    EXPECT_EQ(laps.lap_shown(3, 3), sound::lap_call(3, 3)) << "two laps at once: the latest";
    // Sets the remembered count to 2 without a call, which makes lap 3 news again below; with 3
    // still remembered it would be silent.
    laps.take(3, 2);  // a lap removed by a correction
    EXPECT_EQ(laps.lap_shown(3, 2), QString{});
    EXPECT_EQ(laps.lap_shown(3, 3), sound::lap_call(3, 3));
    EXPECT_EQ(laps.lap_shown(4, 1), sound::lap_call(4, 1)) << "each racer on its own";
    laps.reset();
    EXPECT_EQ(laps.lap_shown(3, 1), sound::lap_call(3, 1)) << "a new race starts from none";
    // Lap 1 is news to a follower just reset, so the silence here comes from the racer number.
    EXPECT_EQ(laps.lap_shown(0, 1), QString{});
    EXPECT_EQ(laps.lap_shown(16, 1), QString{});
}

}  // namespace
