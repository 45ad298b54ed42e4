#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace event {

// Writes the bytes into a file beside the path, on the disk before it takes the path's place:
// a failure leaves what stood at the path as it was. Returns the failure's words, or empty.
std::string write_atomically(const std::filesystem::path& path, std::string_view bytes);

// Moves a finished file written beside the path into its place the same way.
std::string replace_with(const std::filesystem::path& written, const std::filesystem::path& path);

// The name beside a path that such writes go through first.
std::filesystem::path part_path(const std::filesystem::path& path);

}  // namespace event
