/*
 * Pins the texts shown for lap times, lap counts and two-digit numbers. Each table pairs a number
 * with its exact text, and all three share one row type and one naming function.
 */
#include "engine/text_forms.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace engine {
namespace {

struct TextCase {
    int32_t value;
    const char* text;
};

std::string case_name(const ::testing::TestParamInfo<TextCase>& info) {
    const int32_t v = info.param.value;
    // A minus sign is not allowed in a gtest name, so -5 becomes minus_5. The value is widened
    // before negating, because the negative of INT32_MIN does not fit int32_t.
    return (v < 0 ? "minus_" : "v") + std::to_string(v < 0 ? -static_cast<int64_t>(v) : v);
}

class LapTimeText : public ::testing::TestWithParam<TextCase> {};
TEST_P(LapTimeText, Form) {
    EXPECT_EQ(lap_time_text(GetParam().value), GetParam().text);
}
// Milliseconds are cut to hundredths, not rounded: 12'345 gives 12,34. The overflow mark starts at
// 99'999, one millisecond before 100 s, although cutting would still give 99,99.
INSTANTIATE_TEST_SUITE_P(Table, LapTimeText,
                         ::testing::Values(TextCase{0, "00,00"}, TextCase{5, "00,00"},
                                           TextCase{9, "00,00"}, TextCase{42, "00,04"},
                                           TextCase{999, "00,99"}, TextCase{1'000, "01,00"},
                                           TextCase{9'990, "09,99"}, TextCase{12'345, "12,34"},
                                           TextCase{60'000, "60,00"}, TextCase{99'998, "99,99"},
                                           TextCase{99'999, ">99"}, TextCase{100'000, ">99"},
                                           TextCase{INT_MAX, ">99"}),
                         case_name);

class LapCountText : public ::testing::TestWithParam<TextCase> {};
TEST_P(LapCountText, Form) {
    EXPECT_EQ(lap_count_text(GetParam().value), GetParam().text);
}
// Three digits are a minimum: 7 is padded to 007, while 1234 is shown whole.
INSTANTIATE_TEST_SUITE_P(Table, LapCountText,
                         ::testing::Values(TextCase{0, "000"}, TextCase{7, "007"},
                                           TextCase{42, "042"}, TextCase{99, "099"},
                                           TextCase{100, "100"}, TextCase{120, "120"},
                                           TextCase{1234, "1234"}),
                         case_name);

class TwoDigitText : public ::testing::TestWithParam<TextCase> {};
TEST_P(TwoDigitText, Form) {
    EXPECT_EQ(two_digit_text(GetParam().value), GetParam().text);
}
// Padded to two digits, and 100 keeps all three.
INSTANTIATE_TEST_SUITE_P(Table, TwoDigitText,
                         ::testing::Values(TextCase{0, "00"}, TextCase{7, "07"}, TextCase{9, "09"},
                                           TextCase{10, "10"}, TextCase{12, "12"},
                                           TextCase{59, "59"}, TextCase{100, "100"}),
                         case_name);

}  // namespace
}  // namespace engine
