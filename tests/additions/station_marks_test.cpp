/*
 * Checks the short texts that tell which stations saw a crossing of the line. Crossings are built
 * by hand and given to crossing_mark one at a time, and then to station_marks as a whole race,
 * where marks are looked up by moment and uncounted crossings become lines of their own. Both get
 * the stations' names through the callback name, so the expected texts depend on it.
 */
#include "additions/lap_sheet/station_marks.h"

#include <gtest/gtest.h>

#include <string>

#include "board/stations_face.h"

namespace board {
namespace {

constexpr int32_t keys = stations::keyboard_station;

// Gives the nominative only. The expected "нет судьи 2" is in the genitive, so crossing_mark has
// to inflect the name itself.
QString name(int32_t id) {
    if (id == keys) return QStringLiteral("клавиатура");
    if (id == decoder_station) return QStringLiteral("декодер");
    return QStringLiteral("судья %1").arg(id);
}

// The defaults describe an undisputed crossing: counted, no spread, no double taps. The fixed
// moment is the one the row test looks up.
stations::MergedCrossing crossing(std::vector<int32_t> seen, std::vector<int32_t> missed,
                                  int64_t spread_ms = 0, std::vector<int32_t> doubled = {}) {
    stations::MergedCrossing c;
    c.moment_ms = 36'020'000;
    c.seen_by = std::move(seen);
    c.missed_by = std::move(missed);
    c.spread_ms = spread_ms;
    c.double_taps = std::move(doubled);
    c.counted = true;
    return c;
}

struct MarkCase {
    std::string name;
    stations::MergedCrossing crossing;
    QString mark;
};

class CrossingMarks : public ::testing::TestWithParam<MarkCase> {};

TEST_P(CrossingMarks, SayWhoSawTheCrossing) {
    EXPECT_EQ(crossing_mark(GetParam().crossing, name), GetParam().mark);
}

// An empty mark means nothing worth telling: a spread of 120 ms passes without a word while 350 ms
// is shown as 0,35 с, and a crossing counted before the stations blames nobody for missing it.
INSTANTIATE_TEST_SUITE_P(
    Cases, CrossingMarks,
    ::testing::Values(
        MarkCase{"EverySationAtOneMoment", crossing({keys, 1, 2}, {}, 120), QString()},
        MarkCase{"OnlyOneJudge", crossing({2}, {keys, 1}), QStringLiteral("только судья 2")},
        MarkCase{"TwoOfThree", crossing({keys, 1}, {2}),
                 QStringLiteral("клавиатура и судья 1, нет судьи 2")},
        MarkCase{"OnlyTheDecoder", crossing({decoder_station}, {keys}),
                 QStringLiteral("только декодер")},
        MarkCase{"OnlyAPerson", crossing({keys}, {decoder_station}),
                 QStringLiteral("только клавиатура")},
        MarkCase{"FarApart", crossing({keys, 1}, {}, 350), QStringLiteral("разброс 0,35 с")},
        MarkCase{"DoubleTap", crossing({1, 2}, {}, 0, {1}),
                 QStringLiteral("двойное нажатие: судья 1")},
        MarkCase{"CountedBeforeTheStations", crossing({stations::counted_before_station}, {1}),
                 QString()}),
    [](const auto& info) { return info.param.name; });

TEST(StationMarks, RowsFindTheirMarkByMomentAndUncountedCrossingsAreListed) {
    stations::MergedCrossing lone = crossing({2}, {keys, 1});
    // 133'450 ms after the start given to station_marks, which is 2 min 13,45 s and so "02:13,45"
    // in the line.
    lone.moment_ms = 36'000'000 + 133'450;
    lone.counted = false;
    const StationMarks marks = station_marks({crossing({keys, 1}, {2}), lone}, name,
                                             stations::MergeRule::majority, 36'000'000);
    EXPECT_EQ(marks.mark_of(36'020'000), QStringLiteral("клавиатура и судья 1, нет судьи 2"));
    // Ten milliseconds off finds nothing: the moment has to match exactly.
    EXPECT_EQ(marks.mark_of(36'020'010), QString()) << "no crossing at that moment";
    ASSERT_EQ(marks.uncounted.size(), 1);
    EXPECT_EQ(marks.uncounted[0],
              QStringLiteral("Не засчитано (большинство): 02:13,45 — только судья 2"));
}

}  // namespace
}  // namespace board
