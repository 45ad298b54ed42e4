#pragma once

// Files named as the program names them, in UTF-8 on every system. On Windows a path made from
// a std::string is read in the local code page, so the tests convert through u8string.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace test_support {

inline std::string utf8(const std::filesystem::path& path) {
    const std::u8string s = path.u8string();
    return std::string(s.begin(), s.end());
}

inline std::filesystem::path from_utf8(const std::string& name) {
    return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

// The file's bytes as they are on the disk; empty when it cannot be read.
inline std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace test_support
