#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace web {

// The files of the protocols folder the view publishes, by their UTF-8 names, sorted: the
// results pages with their protocol beside them and the day's standings sheets. Only regular
// files with no other name count: a symbolic link is never followed and a hard link never
// served, whatever its name.
std::vector<std::string> published_files(const std::filesystem::path& folder);

// Where one published file lies, or nothing when the name is not published now.
std::optional<std::filesystem::path> published_path(const std::filesystem::path& folder,
                                                    const std::string& name);

// The bytes of one published file, or nothing when the name is not published now or the
// file is larger than max_bytes.
std::optional<std::string> read_published(const std::filesystem::path& folder,
                                          const std::string& name, std::size_t max_bytes);

// The Content-Type a published file is served with.
std::string content_type_of(const std::string& name);

}  // namespace web
