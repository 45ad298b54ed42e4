/*
 * Turns lap times, lap counts and small numbers into texts padded with zeros.
 */
#pragma once

#include <cstdint>
#include <string>

namespace engine {

std::string lap_time_text(int32_t ms);  // "12,34"; ">99" above 99 998
std::string lap_count_text(int32_t n);  // "007", "042", "120"
std::string two_digit_text(int32_t n);  // "07", "12", "100"

}  // namespace engine
