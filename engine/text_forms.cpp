#include "engine/text_forms.h"

namespace engine {
namespace {

std::string padded(int32_t n, std::size_t width) {
    std::string text = std::to_string(n);
    if (text.size() < width) text.insert(0, width - text.size(), '0');
    return text;
}

}  // namespace

std::string lap_time_text(int32_t ms) {
    if (ms > 99'998) return ">99";
    // Five leading zeros make every value at least seven characters long, so
    // the seconds and hundredths are always found at fixed places from the end.
    const std::string digits = "00000" + std::to_string(ms);
    const std::size_t n = digits.size();
    return digits.substr(n - 5, 2) + "," + digits.substr(n - 3, 2);
}

std::string lap_count_text(int32_t n) {
    return padded(n, 3);
}

std::string two_digit_text(int32_t n) {
    return padded(n, 2);
}

}  // namespace engine
