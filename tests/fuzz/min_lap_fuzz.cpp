// Fuzzes the shortest-lap parsing against a reference that reads the text another way: a regular
// expression decides whether it is an integer, and 128-bit arithmetic on the significant digits
// gives the saturated product.
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <regex>
#include <string>
#include <string_view>

#include "engine/race_params.h"

namespace {

int32_t reference(const std::string& text) {
    static const std::regex integer("[+-]?[0-9]+");
    if (!std::regex_match(text, integer)) return 5000;
    const bool negative = text[0] == '-';
    std::string digits = text.substr(text[0] == '+' || text[0] == '-' ? 1 : 0);
    digits.erase(0, digits.find_first_not_of('0'));
    if (digits.size() > 20)
        return negative ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int32_t>::max();
    __int128 value = 0;
    for (char c : digits) value = value * 10 + (c - '0');
    value *= negative ? -1000 : 1000;
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (engine::parse_min_lap_ms(text) != reference(text)) std::abort();
    return 0;
}
