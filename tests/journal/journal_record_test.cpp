/*
 * Pins down the text form of a journal record from two sides. Sample records go through
 * record_line and parse_record_line and must come back equal, and must be refused once a byte is
 * altered. A writer and a reader wrong in the same way would still agree, so another test holds
 * whole lines as literal text. Other tests feed the parser hand-made lines, summed by checked_line
 * where the fault looked for lies in the kind or the fields. The writers end a line with its line
 * end and the parser takes it without, so the tests cut it off in between.
 */
#include "journal/journal_record.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "recording_sink.h"

namespace journal {
namespace {

// The name is both the suffix of the generated test's name and the key the literal-line test looks
// records up by, so it must be unique and made of letters, digits and underscores only.
struct NamedRecord {
    const char* name;
    Record record;
};

// Googletest finds this by argument-dependent lookup and prints the name, not the struct's raw
// bytes, when a test fails.
void PrintTo(const NamedRecord& c, std::ostream* os) {
    *os << c.name;
}

// How many members an aggregate has: the most initializers it takes.
struct AnyValue {
    // Converts to whatever type a member has. It is declared without a body, which is enough
    // because it is only named inside a requires expression and never run.
    template <class T>
    operator T() const;
};
// Tries one initializer more than it has so far and calls itself with that one added, until the
// braces no longer compile. For a struct of two ints, one and two initializers compile and three
// do not, so the third call returns 2. All of it happens at compile time.
template <class T, class... Given>
constexpr std::size_t member_count() {
    if constexpr (requires { T{Given{}..., AnyValue{}}; }) {
        return member_count<T, Given..., AnyValue>();
    } else {
        return sizeof...(Given);
    }
}

// A field added to a record must be written and read by its kind's row in journal_record.cpp,
// and set in that kind's record below, so the round trip shows a row that leaves it out.
static_assert(member_count<Record>() == 17, "a new Record field: see one_of_each_kind()");
// The date and time count as one member here but take six fields on the arm line, so ten settings
// make fifteen fields there.
static_assert(member_count<engine::RaceSettings>() == 10,
              "a new settings field: see the arm record's row and one_of_each_kind()");

// Each record sets only the fields its kind's line carries. The round trip compares whole records,
// so a field set here but not written would come back as its default and fail. Values sit at edges
// where they can: 86399999 is one millisecond short of 24 hours, and the race and the wall time
// are both too large for 32 bits and differ by 123, so that a swap of the two shows.
std::vector<NamedRecord> one_of_each_kind() {
    auto make = [](RecordKind kind) {
        Record r;
        r.kind = kind;
        r.seq = 42;
        r.race = 1'766'395'000'000;
        r.wall_ms = 1'766'395'000'123;
        return r;
    };
    Record start = make(RecordKind::start);
    start.moment_ms = 36'000'000;
    Record stop = make(RecordKind::stop);
    stop.moment_ms = 86'399'999;
    Record finish = make(RecordKind::finish);
    finish.moment_ms = 0;
    Record lap = make(RecordKind::lap);
    lap.racer = 12;
    lap.lap = 120;
    lap.moment_ms = 45'123;
    lap.lap_ms = 99'999;
    Record close = make(RecordKind::close);
    close.racer = 3;
    close.lap = 7;
    close.moment_ms = 1;
    close.lap_ms = 5'000;
    close.finish_ms = 12'345;
    Record protocol = make(RecordKind::protocol);
    protocol.outcome = "written";
    protocol.file_name = "/home/оператор/гонки 2026/Eco-expert Race1 Group2 22-12-2026 09-15.txt";
    Record resume = make(RecordKind::resume);
    resume.moment_ms = 100;
    resume.shift_ms = 86'399'000;
    auto correction = [&make](const char* operation, int32_t racer, int32_t to_racer) {
        Record r = make(RecordKind::correction);
        r.outcome = operation;
        r.racer = racer;
        r.to_racer = to_racer;
        return r;
    };
    // Works on its own copy of the record, so it can wrap the result of correction(). Records not
    // wrapped leave the crossing's number and moment at their defaults.
    auto at_crossing = [](Record r, int32_t lap, int32_t moment_ms) {
        r.lap = lap;
        r.moment_ms = moment_ms;
        return r;
    };
    Record report = make(RecordKind::report);
    report.station = 100;
    report.racer = 12;
    report.moment_ms = 86'399'999;
    report.lap_ms = 350;
    // This is 2^53 + 1, the first whole number a double cannot hold: passed through one, it would
    // read back as 9007199254740992.
    report.sequence = 9'007'199'254'740'993;
    Record merge_taken = make(RecordKind::merge);
    merge_taken.outcome = "remove_at";
    merge_taken.racer = 4;
    merge_taken.lap = 120;
    merge_taken.moment_ms = 36'005'000;
    // The crossing's number is left unset, yet it still has its place on the line, which ends
    // "add_at 1 0 1".
    Record merge_put = make(RecordKind::merge);
    merge_put.outcome = "add_at";
    merge_put.racer = 1;
    merge_put.moment_ms = 1;
    Record stations = make(RecordKind::stations);
    stations.outcome = "majority";
    // Spaces inside a text must not split it into several fields; the literal lines below show
    // them as %20, with the commas, colons and the semicolon left as they are.
    stations.setup = "1 Судья Иванов: 1,2,3; 100 декодер: 4";
    return {
        {"report", report},
        {"merge_remove_at", merge_taken},
        {"merge_add_at", merge_put},
        {"stations", stations},
        {"correction_remove_last", correction("remove_last", 12, 0)},
        {"correction_restore_removed", correction("restore_removed", 1, 0)},
        {"correction_move_last", correction("move_last", 4, 9)},
        {"correction_remove_at", at_crossing(correction("remove_at", 2, 0), 3, 36'005'000)},
        {"correction_add_at", at_crossing(correction("add_at", 12, 0), 0, 86'399'999)},
        {"correction_move_at", at_crossing(correction("move_at", 5, 6), 120, 1)},
        {"correction_undo", at_crossing(correction("undo", 5, 6), 0, 36'000'001)},
        {"correction_redo", at_crossing(correction("redo", 1, 0), 0, 0)},
        {"arm", arm_record(testing::test_settings(12), 1'766'395'000'000)},
        {"start", start},
        {"stop", stop},
        {"finish", finish},
        {"cancel", make(RecordKind::cancel)},
        {"confirm", make(RecordKind::confirm)},
        {"lap", lap},
        {"close", close},
        {"protocol", protocol},
        {"resume", resume},
    };
}

class EveryKind : public ::testing::TestWithParam<NamedRecord> {};

TEST_P(EveryKind, ReadsBackAsWritten) {
    const Record& r = GetParam().record;
    const std::string line = record_line(r);
    // Checked first and fatally, because back() on an empty string is undefined and size() - 1
    // would wrap around.
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(line.back(), '\n');
    EXPECT_EQ(line.find('\n'), line.size() - 1) << "one record, one line";
    const ParsedLine parsed = parse_record_line(std::string_view(line).substr(0, line.size() - 1));
    ASSERT_EQ(parsed.fault, LineFault::none) << line;
    EXPECT_EQ(parsed.record, r) << line;
}

TEST_P(EveryKind, AnyChangedByteIsCaught) {
    const std::string line = record_line(GetParam().record);
    const std::string body = line.substr(0, line.size() - 1);
    for (std::size_t i = 0; i < body.size(); ++i) {
        std::string damaged = body;
        // Flips a single bit, so '0' becomes '4' and a space becomes '$'. The loop also runs over
        // the star and the checksum's own digits, so damage there must be caught as well. Which
        // fault is reported is left open.
        damaged[i] = static_cast<char>(damaged[i] ^ 0x04);
        EXPECT_NE(parse_record_line(damaged).fault, LineFault::none)
            << "byte " << i << ": " << damaged;
    }
}

INSTANTIATE_TEST_SUITE_P(Records, EveryKind, ::testing::ValuesIn(one_of_each_kind()),
                         [](const ::testing::TestParamInfo<NamedRecord>& info) {
                             return std::string(info.param.name);
                         });

std::string without_end(const std::string& line) {
    return line.substr(0, line.size() - 1);
}

// Each correction event makes the record its line keeps, whatever else the event holds.
TEST(RecordLine, ACorrectionEventReadsBackAsItsRecord) {
    using engine::CorrectionKind;
    const std::pair<CorrectionKind, const char*> operations[] = {
        {CorrectionKind::remove_last, "remove_last"},
        {CorrectionKind::restore_removed, "restore_removed"},
        {CorrectionKind::move_last, "move_last"},
    };
    for (const auto& [kind, name] : operations) {
        engine::RaceEvent event;
        event.kind = engine::RaceEventKind::correction;
        event.correction = kind;
        event.seq = 77;
        event.racer = 7;
        // Only a move names a second racer; the other two operations carry 0 in that place.
        event.to_racer = kind == CorrectionKind::move_last ? 11 : 0;
        event.moment_ms = 36'000'000;  // no moment belongs to a correction's line
        event.lap = 3;
        const Record r = record_from_event(event, 1'766'395'000'123);
        EXPECT_EQ(r.kind, RecordKind::correction) << name;
        EXPECT_EQ(r.outcome, name);
        EXPECT_EQ(r.racer, 7) << name;
        EXPECT_EQ(r.to_racer, event.to_racer) << name;
        const std::string line = record_line(r);
        const ParsedLine parsed = parse_record_line(without_end(line));
        ASSERT_EQ(parsed.fault, LineFault::none) << line;
        // Whole records are compared, so whatever record_from_event takes over from the event has
        // to be on the line too.
        EXPECT_EQ(parsed.record, r) << line;
        EXPECT_EQ(correction_from_name(parsed.record.outcome), std::optional(kind)) << name;
    }
}

TEST(RecordLine, TextsKeepTheirSpacesPercentSignsAndStars) {
    engine::RaceSettings s = testing::test_settings(4);
    // The "%20" here is plain text and must not come back as a space, so the percent sign itself
    // has to be escaped. The space and star in the group text look like the start of a checksum,
    // and the empty heat text must still hold its place among the fields.
    s.class_text = "a b  c%20*d\te";
    s.heat_text = "";
    s.group_text = "% *";
    const Record r = arm_record(s, 5);
    const std::string line = record_line(r);
    const ParsedLine parsed = parse_record_line(std::string_view(line).substr(0, line.size() - 1));
    ASSERT_EQ(parsed.fault, LineFault::none) << line;
    EXPECT_EQ(parsed.record.settings.class_text, s.class_text);
    EXPECT_EQ(parsed.record.settings.heat_text, "");
    EXPECT_EQ(parsed.record.settings.group_text, s.group_text);
}

TEST(RecordLine, CyrillicStaysReadableInTheFile) {
    const std::string line = record_line(arm_record(testing::test_settings(4), 5));
    // Only the spaces are escaped: "Стандарт, 8 мин" keeps its letters and its comma as they are.
    EXPECT_NE(line.find("Стандарт,%208%20мин"), std::string::npos) << line;
}

// The sheet's operations and the undo keep the crossing's number and moment on their line.
TEST(RecordLine, ACorrectionOfACrossingKeepsItsNumberAndMoment) {
    using engine::CorrectionKind;
    const std::pair<CorrectionKind, const char*> operations[] = {
        {CorrectionKind::remove_at, "remove_at"}, {CorrectionKind::add_at, "add_at"},
        {CorrectionKind::move_at, "move_at"},     {CorrectionKind::undo, "undo"},
        {CorrectionKind::redo, "redo"},
    };
    for (const auto& [kind, name] : operations) {
        engine::RaceEvent event;
        event.kind = engine::RaceEventKind::correction;
        event.correction = kind;
        event.racer = 7;
        event.to_racer = kind == CorrectionKind::move_at ? 11 : 0;
        event.moment_ms = 36'012'340;
        // An added crossing goes in with number 0, while the other operations here name crossing
        // 3.
        event.lap = kind == CorrectionKind::add_at ? 0 : 3;
        const Record r = record_from_event(event, 1'766'395'000'123);
        EXPECT_EQ(r.outcome, name);
        EXPECT_EQ(r.lap, event.lap) << name;
        EXPECT_EQ(r.moment_ms, 36'012'340) << name;
        const std::string line = record_line(r);
        const ParsedLine parsed = parse_record_line(without_end(line));
        ASSERT_EQ(parsed.fault, LineFault::none) << line;
        EXPECT_EQ(parsed.record, r) << line;
        EXPECT_EQ(correction_from_name(parsed.record.outcome), std::optional(kind)) << name;
    }
}

TEST(RecordLine, AWellSummedLineOfAnUnknownKindIsNoRecord) {
    // A line of a later version, checksum and all, is not mistaken for one of ours.
    EXPECT_EQ(parse_record_line(without_end(checked_line("penalty 1766395000123 3 1"))).fault,
              LineFault::unknown_kind);
    // A header is summed like a record, so its checksum passes and it is refused by its first
    // word.
    EXPECT_EQ(parse_record_line(without_end(header_line())).fault, LineFault::unknown_kind);
}

// The lines as journals on disk hold them, each field in its place: a round trip cannot see a
// field moved in its kind's row, yet every journal written before would then read wrongly.
TEST(RecordLine, EachKindsLineHoldsItsFieldsInTheirPlaces) {
    const std::vector<NamedRecord> records = one_of_each_kind();
    auto named = [&records](std::string_view name) {
        for (const NamedRecord& r : records) {
            if (r.name == name) return r.record;
        }
        // ADD_FAILURE marks the test failed but does not leave the lambda, so a record must still
        // be returned; the cases go on with an empty one.
        ADD_FAILURE() << "no record " << name;
        return Record{};
    };
    // Spelled out here rather than taken from test_settings, so the expected arm line stands on
    // its own and does not move with the fixture's values.
    engine::RaceSettings s;
    s.racer_count = 12;
    s.min_lap_ms = 5'000;
    s.race_duration_ms = 480'000;
    s.event_datetime = {2026, 12, 22, 9, 15, 42};
    s.class_token = "Eco-expert";
    s.heat_token = "Race1";
    s.group_token = "Group2";
    s.class_text = "Эксперт, 10 мин";
    s.heat_text = "Заезд 1";
    s.group_text = "Группа 2";
    Record arm = arm_record(s, 1'766'395'000'000);
    arm.seq = 1;
    arm.race = 1'766'395'000'000;
    // Version 1 lines have no line number and race.
    auto in_v1 = [](Record r) {
        // A single parsed version 1 line leaves both at 0, as it has nowhere to take them from.
        // The expected record must match that.
        r.seq = 0;
        r.race = 0;
        return r;
    };
    // The line number, the race and the wall time, in that order, as every kind carries them from
    // version 2 on. The spaces at both ends let a kind go before and its fields after; cancel has
    // no fields, so its case drops the last space, which would otherwise leave an empty field.
    const std::string v2 = " 42 1766395000000 1766395000123 ";
    const struct {
        Record record;
        int32_t version;
        std::string text;
    } cases[] = {
        {arm, 2,
         "arm 1 1766395000000 1766395000000 12 5000 480000 2026 12 22 9 15 42 Eco-expert Race1 "
         "Group2 Эксперт,%2010%20мин Заезд%201 Группа%202"},
        {named("start"), 2, "start" + v2 + "36000000"},
        {named("stop"), 2, "stop" + v2 + "86399999"},
        {named("cancel"), 2, "cancel" + v2.substr(0, v2.size() - 1)},
        {named("lap"), 2, "lap" + v2 + "12 120 45123 99999"},
        {named("close"), 2, "close" + v2 + "3 7 1 5000 12345"},
        {named("protocol"), 2,
         "protocol" + v2 +
             "written "
             "/home/оператор/гонки%202026/Eco-expert%20Race1%20Group2%2022-12-2026%2009-15.txt"},
        {named("resume"), 2, "resume" + v2 + "100 86399000"},
        {named("correction_move_at"), 2, "correction" + v2 + "move_at 5 6 120 1"},
        {named("correction_add_at"), 2, "correction" + v2 + "add_at 12 0 0 86399999"},
        {named("report"), 3, "report" + v2 + "100 12 86399999 350 9007199254740993"},
        {named("merge_remove_at"), 3, "merge" + v2 + "remove_at 4 120 36005000"},
        {named("merge_add_at"), 3, "merge" + v2 + "add_at 1 0 1"},
        {named("stations"), 3,
         "stations" + v2 + "majority 1%20Судья%20Иванов:%201,2,3;%20100%20декодер:%204"},
        {named("lap"), 3, "lap" + v2 + "12 120 45123 99999"},
        {in_v1(named("lap")), 1, "lap 1766395000123 12 120 45123 99999"},
        {in_v1(named("close")), 1, "close 1766395000123 3 7 1 5000 12345"},
        {in_v1(named("correction_move_last")), 1, "correction 1766395000123 move_last 4 9"},
    };
    // Each text is used both ways: the writer must produce it exactly, and the parser must turn it
    // back into the same record. The version goes to both calls, as it decides the layout:
    // move_last ends after its two racers in version 1, while corrections of version 2 add a
    // crossing number and a moment.
    for (const auto& c : cases) {
        EXPECT_EQ(record_line(c.record, c.version), checked_line(c.text));
        const ParsedLine parsed = parse_record_line(without_end(checked_line(c.text)), c.version);
        EXPECT_EQ(parsed.fault, LineFault::none) << c.text;
        EXPECT_EQ(parsed.record, c.record) << c.text;
    }
}

TEST(RecordLine, WrongFieldCountsAndNonNumbersAreMalformed) {
    // A version 1 lap has five numbers, the wall time first, so the first two lines are one short
    // and one over. Others break a single field: "start  5" has an empty one, "a%2" a cut escape,
    // "%zz" an escape that is not hex, and "+5" and "2.5" are not plain whole numbers. The last
    // two are malformed rather than of an unknown kind, since the kind is known and only its
    // operation is not.
    for (const char* text :
         {"lap 1 2 3 4", "lap 1 2 3 4 5 6", "lap 1 2 3 x 5", "start 1", "start 1 2 3", "stop 1 -",
          "cancel 1 2", "protocol 1 a%2 b", "protocol 1 a %zz", "start  5", "finish 1 2.5",
          "resume 1 +5", "arm 1 2 3", "correction 1 remove_last 1", "correction 1 move_last 1 2 3",
          "correction 1 remove_last x 0", "correction 1 remove_all 1 0",
          // version 1 knew no correction of any crossing but the last
          "correction 1 remove_at 1 0", "correction 1 remove_at 1 0 2 5"}) {
        EXPECT_EQ(parse_record_line(without_end(checked_line(text)), 1).fault, LineFault::malformed)
            << text;
    }
    // The second version: the line's number and race before the wall time.
    EXPECT_EQ(parse_record_line(without_end(checked_line("start 1 17663 17664 36000000"))).fault,
              LineFault::none);
    // A lap now needs seven numbers and has six here, and a cancel needs three and has two. The
    // confirm has the right count, but 4294967296 is 2^32, one more than an unsigned 32-bit number
    // holds. After its operation a correction needs exactly four numbers: the two racers, the
    // crossing's number and its moment. The undo gives five and remove_at three.
    for (const char* text : {"start 1 2 3", "start -1 2 3 4", "start x 2 3 4", "start 1 2 3 4 5",
                             "cancel 1 2", "lap 7 1 2 1 1 5", "confirm 4294967296 1 2",
                             // every correction names its crossing's number and moment
                             "correction 1 2 3 4 remove_last 1 0",
                             "correction 1 2 3 4 remove_at 1 0 2",
                             "correction 1 2 3 4 move_at 1 2 3 x",
                             "correction 1 2 3 4 undo 1 0 0 5 6"}) {
        EXPECT_EQ(parse_record_line(without_end(checked_line(text))).fault, LineFault::malformed)
            << text;
    }
}

TEST(RecordLine, TheStationsKindsAreNoKindsOfAnEarlierVersion) {
    // A version 2 journal with such a line was damaged or made by no program of ours.
    for (const char* text : {"report 1 2 3 1 4 5 0 7", "merge 1 2 3 add_at 4 0 5",
                             "stations 1 2 3 any -"}) {
        // One line with one checksum is judged under both versions, so the differing answers come
        // from the version alone.
        const std::string line = without_end(checked_line(text));
        EXPECT_EQ(parse_record_line(line, 2).fault, LineFault::unknown_kind) << text;
        EXPECT_EQ(parse_record_line(line, 3).fault, LineFault::none) << text;
    }
    // A merge only takes or puts a crossing.
    EXPECT_EQ(parse_record_line(without_end(checked_line("merge 1 2 3 move_at 4 0 5"))).fault,
              LineFault::malformed);
}

TEST(RecordLine, ALineWithoutItsChecksumIsDamaged) {
    // In turn: nothing at all, no star, a star without digits, a checksum with no text before it,
    // and a last digit that is not hex. "start 5 36000000" also has too few fields for the current
    // version, yet the fault is the checksum's, which shows that it is judged before the fields.
    for (const char* line : {"", "start 5 36000000", "start 5 36000000 *", "*00000000",
                             "start 5 36000000 *0000000G"}) {
        EXPECT_EQ(parse_record_line(line).fault, LineFault::checksum) << line;
    }
}

TEST(HeaderLine, NamesTheFormatAndVersion) {
    const std::string line = header_line();
    // Searching backwards from position 0 can only match at the very start, so this tests the
    // beginning of the line. The 3 is written out instead of taken from format_version, so raising
    // the version fails here until the test is changed with it.
    EXPECT_EQ(line.rfind("ecoboard-journal 3 *", 0), 0u) << line;
    EXPECT_EQ(parse_header_line(line.substr(0, line.size() - 1)), std::optional<int32_t>(3));
    EXPECT_EQ(parse_header_line("ecoboard-journal 1"), std::nullopt) << "no checksum";
    EXPECT_EQ(parse_header_line("Eco-expert Race1"), std::nullopt);
}

}  // namespace
}  // namespace journal
