/*
 * Checks the wording a correction gets: the question asked when it would make a new short lap, the
 * text that tells why it was refused, and the times and marks on a racer's lap sheet. Racer
 * records are built from crossing offsets by racer_with, and preview_of pairs two of them as the
 * state before and after a correction, which the question tests read. The refusal table runs one
 * body over its results, while the sheet tests hand a record, a correction history and the race's
 * facts straight to sheet_rows.
 */
#include "board/correction_texts.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "additions/lap_sheet/lap_sheet_rows.h"

namespace board {
namespace {

using engine::CorrectionKind;
using engine::CorrectionResult;

// Records hold crossings as start plus offset. As it is not zero, a sheet time such as 00:10,00
// comes out only if the start has been subtracted.
constexpr int32_t start = 36'000'000;

// A racer with crossings at these ms after the start.
engine::TRacer racer_with(std::initializer_list<int32_t> after_start) {
    engine::TRacer r;
    r.closed = false;
    // Zero stands for the start itself, so the first lap is measured from there.
    int32_t before = 0;
    for (const int32_t at : after_start) {
        // Counted up before the writes, so laps are numbered from 1 and slot 0 is left alone.
        ++r.laps;
        r.pass_ms[r.laps] = start + at;
        r.lap_ms[r.laps] = at - before;
        before = at;
        // The first lap always becomes the best; later ones must be strictly shorter, so of equal
        // laps the earliest stays best.
        if (r.laps == 1 || r.lap_ms[r.laps] < r.best_lap_ms) {
            r.best_lap_ms = r.lap_ms[r.laps];
            r.best_lap_no = r.laps;
        }
    }
    // With no crossings both times equal the start.
    r.last_pass_ms = r.prev_pass_ms = start + before;
    return r;
}

// Fills the slot of racer k alone and reports the correction as applied. A test about a second
// racer adds that slot and to_racer itself.
engine::CorrectionPreview preview_of(engine::TRacer before, engine::TRacer after, int32_t k = 2) {
    engine::CorrectionPreview p;
    p.before[k] = before;
    p.after[k] = after;
    p.report.result = CorrectionResult::applied;
    p.report.step.racer = k;
    return p;
}

TEST(ShortLapQuestion, NamesTheLapTheRacerAndBothTimes) {
    // A crossing given to racer 2 at 20,37 s splits its lap 20 - 30 s.
    const auto p = preview_of(racer_with({10'000, 20'000, 30'000}),
                              racer_with({10'000, 20'000, 20'370, 30'000}));
    // The laps go from 10, 10, 10 s to 10, 10, 0,37 and 9,63 s. Only lap 3 falls under 5 s, and it
    // is the one named.
    EXPECT_EQ(
        short_lap_question(p, 5'000),
        QStringLiteral("Круг 3 гонщика 2 станет 0,37 с — короче минимального (5 с). Выполнить?"));
}

TEST(ShortLapQuestion, NoneWhereNoShortLapIsNew) {
    // Laps of 10, 2 and 18 s: lap 2 is under the 5 s minimum both before and after, so it is not
    // new and raises no question.
    const engine::TRacer had_short = racer_with({10'000, 12'000, 30'000});
    // Its short lap 2 stays as it was; the new lap 4 is long.
    EXPECT_EQ(short_lap_question(
                  preview_of(had_short, racer_with({10'000, 12'000, 30'000, 40'000})), 5'000),
              std::nullopt);
    const auto shortened = preview_of(racer_with({10'000}), racer_with({10'000, 10'500}));
    EXPECT_EQ(short_lap_question(shortened, 0), std::nullopt) << "no shortest lap set";
    // The new lap 2 lasts 10'500 - 10'000 = 500 ms. A lap equal to the minimum is not short.
    EXPECT_EQ(short_lap_question(shortened, 500), std::nullopt) << "exactly the shortest lap";
    // The same records, with their new short lap, but a result other than applied: a correction
    // that will not be made asks nothing.
    auto refused = shortened;
    refused.report.result = CorrectionResult::no_crossing;
    EXPECT_EQ(short_lap_question(refused, 5'000), std::nullopt);
}

TEST(ShortLapQuestion, TheReceiverOfAMoveToo) {
    // Racer 1 gives up its crossing at 10 s and racer 3 receives it, so racer 3's laps go from 5,
    // 35 s to 5, 5, 30 s. Lap 1 was already under 6 s, which leaves lap 2 as the new short one.
    auto p = preview_of(racer_with({10'000}), racer_with({}), 1);
    p.before[3] = racer_with({5'000, 40'000});
    p.after[3] = racer_with({5'000, 10'000, 40'000});
    p.report.step.to_racer = 3;
    EXPECT_EQ(
        short_lap_question(p, 6'000),
        QStringLiteral("Круг 2 гонщика 3 станет 5 с — короче минимального (6 с). Выполнить?"));
}

// One refusal and a fragment its text must contain. The other field goes into the report as
// other_racer and is 0 where no second racer plays a part.
struct RefusalRow {
    const char* name;
    CorrectionKind kind;
    CorrectionResult result;
    int32_t other;
    const char* says;
};

void PrintTo(const RefusalRow& c, std::ostream* os) {
    *os << c.name;
}

class Refusal : public ::testing::TestWithParam<RefusalRow> {};

TEST_P(Refusal, NamesTheBoat) {
    const RefusalRow& row = GetParam();
    engine::Correction c;
    c.kind = row.kind;
    // An undo or redo request carries no racer, so the "гонщика 4" expected below has to come from
    // the report's step.
    c.racer = row.kind == CorrectionKind::undo || row.kind == CorrectionKind::redo ? 0 : 4;
    engine::CorrectionReport report;
    report.result = row.result;
    report.step.racer = 4;
    report.other_racer = row.other;
    const QString text = refusal_text(c, report);
    EXPECT_TRUE(text.contains(QString::fromUtf8(row.says))) << text.toStdString();
    // With nothing to undo or redo there is no step to speak of, so no racer has to be named.
    if (row.result != CorrectionResult::nothing_to_undo &&
        row.result != CorrectionResult::nothing_to_redo) {
        EXPECT_TRUE(text.contains(QStringLiteral("гонщика 4"))) << text.toStdString();
    }
}

// For same_moment the wording depends on who owns the crossing in the way: other racer 9 is named
// by number, while 4, the corrected racer itself, becomes "он сам". The undo_refused row must name
// both racers, 5 from the table and 4 from the shared check.
INSTANTIATE_TEST_SUITE_P(
    Cases, Refusal,
    ::testing::Values(RefusalRow{"crossed_meanwhile", CorrectionKind::remove_at,
                                 CorrectionResult::crossed_meanwhile, 0, "изменились"},
                      RefusalRow{"no_crossing", CorrectionKind::move_at,
                                 CorrectionResult::no_crossing, 0, "такого пересечения у него нет"},
                      RefusalRow{"full_receiver", CorrectionKind::move_at,
                                 CorrectionResult::too_many_laps, 7, "гонщика 7 уже 120"},
                      RefusalRow{"after_receivers_close", CorrectionKind::move_at,
                                 CorrectionResult::after_closing, 7,
                                 "финишного пересечения гонщика 7"},
                      RefusalRow{"add_before_start", CorrectionKind::add_at,
                                 CorrectionResult::before_start, 0, "позже старта"},
                      RefusalRow{"add_after_now", CorrectionKind::add_at,
                                 CorrectionResult::after_now, 0, "часах гонки"},
                      RefusalRow{"add_after_close", CorrectionKind::add_at,
                                 CorrectionResult::after_closing, 0,
                                 "финишного пересечения гонщика 4"},
                      RefusalRow{"add_121st", CorrectionKind::add_at,
                                 CorrectionResult::too_many_laps, 0, "120 кругов"},
                      RefusalRow{"add_at_another_racers_crossing", CorrectionKind::add_at,
                                 CorrectionResult::same_moment, 9, "гонщик 9"},
                      RefusalRow{"add_at_its_own_crossing", CorrectionKind::add_at,
                                 CorrectionResult::same_moment, 4, "он сам"},
                      RefusalRow{"undo_refused", CorrectionKind::undo,
                                 CorrectionResult::records_refuse, 5, "гонщика 5"},
                      RefusalRow{"nothing_to_undo", CorrectionKind::undo,
                                 CorrectionResult::nothing_to_undo, 0, "Нечего отменять"},
                      RefusalRow{"nothing_to_redo", CorrectionKind::redo,
                                 CorrectionResult::nothing_to_redo, 0, "Нечего повторять"},
                      RefusalRow{"after_confirmation", CorrectionKind::remove_at,
                                 CorrectionResult::not_taken, 0, "не принимает"}),
    [](const ::testing::TestParamInfo<RefusalRow>& info) { return std::string(info.param.name); });

TEST(Refusal, NothingWhenMade) {
    engine::CorrectionReport report;
    report.result = CorrectionResult::applied;
    EXPECT_TRUE(refusal_text({}, report).isEmpty());
}

// The sheet's marks, from the record and the corrections in effect.
TEST(SheetRows, MarksTheBestTheShortTheClosingAndTheCorrected) {
    // Laps of 10, 1, 14 and 36 s, so lap 2 is both the best and under the 2 s minimum set below.
    engine::TRacer r = racer_with({10'000, 11'000, 25'000, 61'000});
    r.closed = true;
    engine::CorrectionHistory history;
    engine::CorrectionStep added{CorrectionKind::add_at, 3, 0, {true, start + 11'000, false, 0}};
    engine::CorrectionStep moved{CorrectionKind::move_at, 1, 3, {true, start + 25'000, false, 0}};
    engine::CorrectionStep undone{CorrectionKind::add_at, 3, 0, {true, start + 61'000, false, 0}};
    history.steps = {added, moved, undone};
    // Only the first two steps are in effect. The third matches the crossing at 61 s, yet row 4
    // must not be marked as added.
    history.done = 2;  // the last was undone
    SheetFacts facts;
    facts.racer = 3;
    facts.race_start_ms = start;
    facts.min_lap_ms = 2'000;
    facts.stop_ms = start + 60'000;
    // Counted from the start, unlike stop_ms. The break from 30 to 50 s falls inside lap 4, which
    // runs from 25 to 61 s; that lap also ends after the stop at 60 s, hence both of its marks.
    facts.interruptions = {{30'000, 50'000}};
    const std::vector<SheetRow> rows = sheet_rows(r, history, facts);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].race_time, QStringLiteral("00:10,00"));
    EXPECT_EQ(rows[0].marks, QString());
    EXPECT_EQ(rows[1].lap_time, QStringLiteral("00:01,00"));
    EXPECT_EQ(rows[1].marks, QStringLiteral("лучший, короче минимального, добавлен"));
    EXPECT_EQ(rows[2].marks, QStringLiteral("передан от гонщика 1"));
    EXPECT_EQ(rows[3].race_time, QStringLiteral("01:01,00"));
    EXPECT_EQ(rows[3].marks, QStringLiteral("финиш, через перерыв"));
    EXPECT_EQ(interruption_text(facts.interruptions),
              QStringLiteral("Перерыв в работе программы: 00:30,00 – 00:50,00"));
}

TEST(SheetRows, ALastCrossingBeforeTheStopIsNoFinish) {
    engine::TRacer r = racer_with({10'000, 20'000});
    r.closed = true;  // as the confirmation closes every racer
    SheetFacts facts;
    facts.racer = 1;
    facts.race_start_ms = start;
    facts.stop_ms = start + 60'000;
    // Being closed is not enough for the finish mark: the last crossing, at 20 s, comes before the
    // stop at 60 s. The two laps are equal and racer_with keeps lap 1 as the best, so row 2 has no
    // best mark either.
    EXPECT_EQ(sheet_rows(r, {}, facts)[1].marks, QString());
}

}  // namespace
}  // namespace board
