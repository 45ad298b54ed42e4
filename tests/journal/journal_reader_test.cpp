/*
 * Checks read_journal against the bytes of one short race, first whole and then damaged in known
 * ways. The fixture drives the race and keeps both its bytes and the records behind them, so a
 * test can cut, rewrite or spoil the bytes and compare what is read with those records. Counting
 * records from 0, record i stands on line i + 2, as lines count from 1 and the header comes first;
 * the expected results lean on that offset.
 */
#include "journal/journal_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "journal/journal_replay.h"
#include "journal_race_fixture.h"

namespace journal {
namespace {

using engine::testing::ten_oclock;
using testing::test_settings;

constexpr int32_t s = 1'000;

// A short race's journal and its records.
class JournalBytes : public testing::JournalledRace {
  protected:
    // Racer 2 crosses once more three seconds after the stop, so the journal also covers what
    // follows one. The bytes and the records are taken last, from the same sink, and must stay in
    // step, as the tests hold one against the other.
    void SetUp() override {
        arm_with(test_settings(3, 2 * s));
        start(ten_oclock);
        lap(1, ten_oclock + 5 * s);
        lap(2, ten_oclock + 7 * s);
        stop(ten_oclock + 9 * s);
        lap(2, ten_oclock + 12 * s);
        bytes = sink.journal_bytes();
        records = sink.records();
    }
    std::string bytes;
    std::vector<Record> records;

    // Where line `n` (from 1, the header being 1) begins.
    std::size_t line_start(int32_t n) const {
        // Each step hops past one line end: for n = 3 the loop runs twice and lands after the
        // second. The line must exist, for past the end find gives npos, and npos + 1 wraps to 0,
        // the header.
        std::size_t at = 0;
        for (int32_t i = 1; i < n; ++i) at = bytes.find('\n', at) + 1;
        return at;
    }
};

TEST_F(JournalBytes, AWholeJournalReadsBackEveryRecord) {
    const JournalRead read = read_journal(bytes);
    EXPECT_EQ(read.status, ReadStatus::whole);
    EXPECT_EQ(read.version, format_version);
    EXPECT_EQ(read.records, records);
}

// Copied through Windows: every line end became CR LF, and the journal reads as it was.
TEST_F(JournalBytes, CarriageReturnsBeforeTheLineEndsReadAsTheyWere) {
    std::string copied;
    for (const char c : bytes) {
        if (c == '\n') copied += '\r';
        copied += c;
    }
    const JournalRead read = read_journal(copied);
    EXPECT_EQ(read.status, ReadStatus::whole);
    EXPECT_EQ(read.records, records);
}

// A journal of the first version, which numbered no lines, reads as the same records.
TEST_F(JournalBytes, TheFirstVersionStillReads) {
    std::string first = header_line(1);
    // Version 1 lines carry neither number nor race, so the equality below holds only if the
    // reader fills in both.
    for (const Record& r : records) first += record_line(r, 1);
    const JournalRead read = read_journal(first);
    EXPECT_EQ(read.status, ReadStatus::whole);
    EXPECT_EQ(read.version, 1);
    EXPECT_EQ(read.records, records);
    EXPECT_EQ(replay(read.records).image.racers, replay(records).image.racers);
}

TEST_F(JournalBytes, CutAtAnyByteOfTheLastRecordKeepsAllBeforeIt) {
    const std::size_t last = line_start(static_cast<int32_t>(records.size()) + 1);
    // Every cut inside the last line, up to the one that only loses its line end.
    for (std::size_t cut = last + 1; cut < bytes.size(); ++cut) {
        // Even the longest cut, which leaves the record's text and checksum complete, counts as
        // torn: a last line is taken only with its line end.
        const JournalRead read = read_journal(std::string_view(bytes).substr(0, cut));
        EXPECT_EQ(read.status, ReadStatus::torn_tail) << "cut at " << cut;
        ASSERT_EQ(read.records.size(), records.size() - 1) << "cut at " << cut;
        EXPECT_EQ(read.records.back(), records[records.size() - 2]);
    }
    // Cut right after a line end: nothing torn, one record fewer.
    const JournalRead at_line = read_journal(std::string_view(bytes).substr(0, last));
    EXPECT_EQ(at_line.status, ReadStatus::whole);
    EXPECT_EQ(at_line.records.size(), records.size() - 1);
}

TEST_F(JournalBytes, ZerosAfterAPowerCutAreATornTail) {
    // The zeros hold no line end, so they are an unfinished last line after whole ones, and no
    // record is lost.
    const JournalRead read = read_journal(bytes + std::string(4096, '\0'));
    EXPECT_EQ(read.status, ReadStatus::torn_tail);
    EXPECT_EQ(read.records, records);
}

// One way to spoil a journal and what must come of it. The line serves twice, as the place handed
// to apply and as the bad_line expected, so the damage must first show on that very line.
struct Damage {
    const char* name;
    int32_t line;  // 0: the damage is not tied to a line
    void (*apply)(std::string& bytes, std::size_t line_start);
    ReadStatus status;
    LineFault fault;
};

void PrintTo(const Damage& c, std::ostream* os) {
    *os << c.name;
}

// Flipping the lowest bit turns one digit into another, '4' into '5', so that line still looks
// well formed and only its checksum tells. The ten characters erased further down are the space,
// the star and the eight digits of a checksum.
const Damage damages[] = {
    {"checksum_mismatch", 4, [](std::string& b, std::size_t at) { b[at] = 'X'; },
     ReadStatus::bad_line, LineFault::checksum},
    {"digit_changed", 3, [](std::string& b, std::size_t at) { b[at + 8] ^= 1; },
     ReadStatus::bad_line, LineFault::checksum},
    {"line_lost_its_checksum", 5,
     [](std::string& b, std::size_t at) { b.erase(b.find(" *", at), 10); }, ReadStatus::bad_line,
     LineFault::checksum},
    {"unknown_record", 4,
     [](std::string& b, std::size_t at) { b.insert(at, checked_line("penalty 1 2 3")); },
     ReadStatus::bad_line, LineFault::unknown_kind},
    {"empty_line", 3, [](std::string& b, std::size_t at) { b.insert(at, "\n"); },
     ReadStatus::bad_line, LineFault::checksum},
    // Whole lines out of place: each line carries its number and its race.
    {"duplicated_line", 5,
     [](std::string& b, std::size_t at) {
         const std::size_t before = b.rfind('\n', at - 2) + 1;
         b.insert(at, b.substr(before, at - before));
     },
     ReadStatus::bad_line, LineFault::out_of_place},
    {"deleted_line", 4,
     [](std::string& b, std::size_t at) { b.erase(at, b.find('\n', at) + 1 - at); },
     ReadStatus::bad_line, LineFault::out_of_place},
    {"swapped_lines", 3,
     [](std::string& b, std::size_t at) {
         const std::size_t mid = b.find('\n', at) + 1;
         const std::size_t end = b.find('\n', mid) + 1;
         b = b.substr(0, at) + b.substr(mid, end - mid) + b.substr(at, mid - at) + b.substr(end);
     },
     ReadStatus::bad_line, LineFault::out_of_place},
    {"line_of_another_race", 4,
     [](std::string& b, std::size_t at) {
         const std::size_t end = b.find('\n', at);
         // Parsed and written anew, the line keeps its number and gets a right checksum, so its
         // race alone puts it out of place.
         Record other = parse_record_line(std::string_view(b).substr(at, end - at)).record;
         other.race += 60'000;  // the same line of a race armed a minute later
         b.replace(at, end + 1 - at, record_line(other));
     },
     ReadStatus::bad_line, LineFault::out_of_place},
    {"a_later_version", 0,
     [](std::string& b, std::size_t) {
         b.replace(0, b.find('\n') + 1, header_line(format_version + 1));
     },
     ReadStatus::other_version, LineFault::none},
    {"version_zero", 0,
     [](std::string& b, std::size_t) {
         b.replace(0, b.find('\n') + 1, checked_line("ecoboard-journal 0"));
     },
     ReadStatus::other_version, LineFault::none},
    {"not_a_journal", 0, [](std::string& b, std::size_t) { b = "Протокол гонки\r\nКласс\r\n"; },
     ReadStatus::not_journal, LineFault::none},
    {"empty_file", 0, [](std::string& b, std::size_t) { b.clear(); }, ReadStatus::empty,
     LineFault::none},
    {"header_cut", 0, [](std::string& b, std::size_t) { b.resize(10); }, ReadStatus::empty,
     LineFault::none},
    {"binary", 0,
     [](std::string& b, std::size_t) {
         // The literal is split because \x takes in every hex digit after it and would swallow the
         // E. The length 9 keeps the two zero bytes, where a plain C string would end.
         b = std::string(
             "\x7f"
             "ELF\x02\x01\n\0\0",
             9);
     },
     ReadStatus::not_journal, LineFault::none},
};

class DamagedJournal : public JournalBytes, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedJournal, KeepsTheRecordsBeforeTheFirstBadLine) {
    const Damage& d = GetParam();
    std::string damaged = bytes;
    d.apply(damaged, d.line > 0 ? line_start(d.line) : 0);
    const JournalRead read = read_journal(damaged);
    EXPECT_EQ(read.status, d.status);
    EXPECT_EQ(read.fault, d.fault);
    if (d.status == ReadStatus::bad_line) {
        EXPECT_EQ(read.bad_line, d.line);
        const std::vector<Record> before(records.begin(), records.begin() + (d.line - 2));
        EXPECT_EQ(read.records, before);
    } else {
        EXPECT_TRUE(read.records.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Reader, DamagedJournal, ::testing::ValuesIn(damages),
                         [](const ::testing::TestParamInfo<Damage>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace journal
