#pragma once

#include <filesystem>

namespace tools {

// Whether two workbooks hold the same sheets: every part of the two zip files the same but the
// document's properties, whose creation time a workbook made anew always changes.
bool same_workbook(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace tools
