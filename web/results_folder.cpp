#include "web/results_folder.h"

#include <algorithm>
#include <fstream>
#include <system_error>

#include "web/routes.h"

namespace web {

namespace {

std::filesystem::path path_of(const std::filesystem::path& folder, const std::string& name) {
    return folder / std::filesystem::path(std::u8string(name.begin(), name.end()));
}

bool regular_file(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::symlink_status(path, error).type() ==
           std::filesystem::file_type::regular;
}

bool published(const std::filesystem::path& folder, const std::string& name) {
    if (is_standings_sheet_name(name)) return regular_file(path_of(folder, name));
    return is_results_page_name(name) && regular_file(path_of(folder, name)) &&
           regular_file(path_of(folder, protocol_of_page(name)));
}

}  // namespace

std::vector<std::string> published_files(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        const std::u8string raw = it->path().filename().u8string();
        const std::string name(raw.begin(), raw.end());
        if (published(folder, name)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<std::string> read_published(const std::filesystem::path& folder,
                                          const std::string& name, std::size_t max_bytes) {
    if (!published(folder, name)) return std::nullopt;
    std::ifstream in(path_of(folder, name), std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes;
    char chunk[16384];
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
