#pragma once

// Names that look like format markers: a writer that formats an outside text with a chain of
// QString::arg calls substitutes the later arguments into the name, or a name into nothing.

#include <array>

namespace test_support {

inline constexpr std::array<const char*, 6> nasty_names = {
    "Петров %0 %2 %3", "%1", "%%1", "a%L1", "%9 %99 Иванов", "100% %1%2",
};

}  // namespace test_support
