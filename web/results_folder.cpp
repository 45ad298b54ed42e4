/*
 * Decides which files of a folder may be listed, located or read, and reads them. Listing,
 * locating and reading share one test, which judges the name first and looks at the disk only when
 * the name fits. Nothing is remembered between calls, so a name listed a moment ago can be refused
 * once its file is gone.
 */
#include "web/results_folder.h"

#include <algorithm>
#include <fstream>
#include <system_error>

#include "web/routes.h"

namespace web {

namespace {

std::filesystem::path path_of(const std::filesystem::path& folder, const std::string& name) {
    // The bytes go through a u8string so that the path reads them as UTF-8; a plain std::string
    // would be taken in the platform's narrow encoding, which on Windows can garble Cyrillic
    // names.
    return folder / std::filesystem::path(std::u8string(name.begin(), name.end()));
}

// A symbolic link is never followed.
bool regular_file(const std::filesystem::path& path) {
    std::error_code error;
    // A missing or unreadable path does not throw here: its type is simply not regular.
    return std::filesystem::symlink_status(path, error).type() ==
           std::filesystem::file_type::regular;
}

// What the program wrote there itself: a regular file under this one name. A file with a
// second name (a hard link) may be another folder's file.
bool servable_file(const std::filesystem::path& path) {
    if (!regular_file(path)) return false;
    std::error_code error;
    const std::uintmax_t links = std::filesystem::hard_link_count(path, error);
    return !error && links == 1;
}

bool published(const std::filesystem::path& folder, const std::string& name) {
    if (is_standings_sheet_name(name)) return servable_file(path_of(folder, name));
    return is_results_page_name(name) && servable_file(path_of(folder, name)) &&
           regular_file(path_of(folder, protocol_of_page(name)));
}

}  // namespace

std::vector<std::string> published_files(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    // A folder that cannot be opened gives an empty list, and an error midway ends the walk with
    // the names found so far.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        const std::u8string raw = it->path().filename().u8string();
        const std::string name(raw.begin(), raw.end());
        if (published(folder, name)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<std::filesystem::path> published_path(const std::filesystem::path& folder,
                                                    const std::string& name) {
    if (!published(folder, name)) return std::nullopt;
    return path_of(folder, name);
}

std::optional<std::string> read_published(const std::filesystem::path& folder,
                                          const std::string& name, std::size_t max_bytes) {
    if (!published(folder, name)) return std::nullopt;
    std::ifstream in(path_of(folder, name), std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes;
    char chunk[16384];
    // The last read usually fails for being short yet still delivers bytes: 20000 bytes come as
    // 16384, then 3616, and the next count of 0 ends the loop.
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        bytes.append(chunk, static_cast<std::size_t>(in.gcount()));
        if (bytes.size() > max_bytes) return std::nullopt;
    }
    return bytes;
}

std::string content_type_of(const std::string& name) {
    const auto ends = [&](std::string_view tail) {
        return name.size() >= tail.size() &&
               name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
    };
    if (ends(".html")) return "text/html";  // the page names its own charset
    if (ends(".csv")) return "text/csv";
    if (ends(".xlsx")) return "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
    return "application/octet-stream";
}

}  // namespace web
