/*
 * Feeds a DecoderReader text cut into arbitrary pieces and compares the messages and skip counters
 * that come out, then checks how a DecoderClock turns decoder milliseconds into the program's. One
 * reader takes the pieces of a case in order, so a message begun in one piece can end in the next.
 * The clock tests call start first and then hand over pairs of decoder time and program time, on
 * which the later conversions rest.
 */
#include "stations/decoder_protocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stations/decoder_clock.h"

namespace stations {

// GoogleTest finds this through the argument's namespace when it prints a failed comparison, so it
// has to stay in stations and outside the unnamed namespace.
void PrintTo(const DecoderMessage& m, std::ostream* os) {
    *os << "{" << static_cast<int>(m.kind) << ", " << m.transponder << ", " << m.ms << "}";
}

namespace {

using Kind = DecoderMessageKind;

struct ReadCase {
    std::string name;
    std::vector<std::string> pieces;  // as the reads brought them
    std::vector<DecoderMessage> messages;
    // Filled in the order garbage, overlong, unterminated, malformed. Garbage counts runs, not
    // characters: in GarbageBetween the zz ending one read and the z opening the next are one run,
    // so the total is 2.
    DecoderSkips skips;
};

class ReaderTable : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReaderTable, ReadsWhatCame) {
    const ReadCase& c = GetParam();
    DecoderReader reader;
    std::vector<DecoderMessage> got;
    for (const std::string& piece : c.pieces) {
        const auto some = reader.feed(piece);
        got.insert(got.end(), some.begin(), some.end());
    }
    EXPECT_EQ(got, c.messages);
    EXPECT_EQ(reader.skips().garbage, c.skips.garbage);
    EXPECT_EQ(reader.skips().overlong, c.skips.overlong);
    EXPECT_EQ(reader.skips().unterminated, c.skips.unterminated);
    EXPECT_EQ(reader.skips().malformed, c.skips.malformed);
}

// With %T and & around it this makes 73 characters, over the limit of 64.
const std::string long_body(70, '1');

INSTANTIATE_TEST_SUITE_P(
    Cases, ReaderTable,
    ::testing::Values(
        ReadCase{"Answer", {"%A&"}, {{Kind::answer, 0, 0}}, {}},
        ReadCase{"Clock", {"%T1F4&"}, {{Kind::clock, 0, 0x1f4}}, {}},
        ReadCase{"LapWithComma", {"%L1A,2710&"}, {{Kind::crossing, 0x1a, 0x2710}}, {}},
        ReadCase{"LapWithoutComma", {"%L1A2710&"}, {{Kind::crossing, 0x1a, 0x2710}}, {}},
        ReadCase{"LapLongTransponder", {"%L1A2B,5&"}, {{Kind::crossing, 0x1a2b, 5}}, {}},
        ReadCase{"LowerAndUpperDigits", {"%Lff,aBcD&"}, {{Kind::crossing, 0xff, 0xabcd}}, {}},
        ReadCase{"SplitAcrossReads",
                 {"%L0", "3,1", "F4", "&%T", "FF&"},
                 {{Kind::crossing, 3, 0x1f4}, {Kind::clock, 0, 0xff}},
                 {}},
        ReadCase{"TwoInOneRead",
                 {"%T10&%L05,20&"},
                 {{Kind::clock, 0, 0x10}, {Kind::crossing, 5, 0x20}},
                 {}},
        ReadCase{"LineBreaksBetweenAreNoGarbage",
                 {"%T1&\r\n%T2&\n"},
                 {{Kind::clock, 0, 1}, {Kind::clock, 0, 2}},
                 {}},
        ReadCase{"GarbageBetween",
                 {"xx\x01y%T1&zz", "z%T2&"},
                 {{Kind::clock, 0, 1}, {Kind::clock, 0, 2}},
                 {2, 0, 0, 0}},
        ReadCase{"Overlong", {"%T" + long_body + "&%T3&"}, {{Kind::clock, 0, 3}}, {0, 1, 0, 0}},
        ReadCase{
            "UnterminatedCutByTheNext", {"%L05,2", "0%T7&"}, {{Kind::clock, 0, 7}}, {0, 0, 1, 0}},
        ReadCase{"Malformed",
                 {"%&%X1&%T&%TG1&%L5,&%L,5&%L5&%A1&%T1&"},
                 {{Kind::clock, 0, 1}},
                 {0, 0, 0, 8}}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

TEST(DecoderReader, TheLongestMessageTakenIsTheLimit) {
    // The limit counts the message whole, '%' and '&' included: 64 characters are read (and
    // found malformed, 58 digits being too many for a time), 65 are overlong.
    const std::string body = "L01," + std::string(decoder_message_limit - 2 - 4, '0');
    DecoderReader reader;
    EXPECT_EQ(reader.feed("%" + body + "&").size(), 0u);  // 58 time digits: malformed, not overlong
    EXPECT_EQ(reader.skips().overlong, 0u);
    EXPECT_EQ(reader.skips().malformed, 1u);
    // One more zero makes 65 characters. The counters add up over the reader's life, so overlong
    // goes from 0 to 1 here.
    EXPECT_EQ(reader.feed("%" + body + "0&").size(), 0u);
    EXPECT_EQ(reader.skips().overlong, 1u);
}

TEST(DecoderClock, CarriesTheDecodersTimeFromTheStart) {
    DecoderClock clock;
    clock.start(50000);  // "СТАРТ!" at the program's 50 s
    EXPECT_EQ(clock.to_program(1000), 51000);
    EXPECT_EQ(clock.clock(20000, 70003), DecoderClock::Reading::taken);
    EXPECT_NEAR(clock.to_program(20000), 70003, 3);
}

TEST(DecoderClock, FollowsADriftingDecoder) {
    // The decoder runs 300 ppm slow: after ten minutes its clock is 180 ms behind.
    DecoderClock clock;
    clock.start(0);
    for (int64_t t = 1000; t <= 600000; t += 1000) {
        // Decoder time comes first and program time second; the program time given is 2 ms past
        // the moment itself.
        ASSERT_EQ(clock.clock(t - t * 3 / 10000, t + 2), DecoderClock::Reading::taken);
    }
    const int64_t later = 620000;
    // At 620000 the decoder shows 619814. An offset fixed at the start would be 186 ms off, so
    // landing within 5 ms needs the drift carried on 20 s past the last reading.
    EXPECT_NEAR(clock.to_program(later - later * 3 / 10000), later, 5);
}

TEST(DecoderClock, ReportsBackwardsAndJumps) {
    DecoderClock clock;
    clock.start(0);
    ASSERT_EQ(clock.clock(10000, 10000), DecoderClock::Reading::taken);
    EXPECT_EQ(clock.clock(9000, 11000), DecoderClock::Reading::backwards);
    // Restarted: its clock is near zero again while the race's is at 20 s.
    EXPECT_EQ(clock.clock(10500, 25000), DecoderClock::Reading::jump);
    // The jump sets a new anchor, 10500 to 25000, so 11500 becomes 26000. Order is judged from
    // 10500 as well, that value itself included.
    EXPECT_EQ(clock.to_program(11500), 26000);
    EXPECT_FALSE(clock.in_order(9000));
    EXPECT_TRUE(clock.in_order(10500));
}

}  // namespace
}  // namespace stations
