#include "additions/race_day/previous_entries.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "event/day_store.h"
#include "event/entries_csv.h"

namespace board {
namespace {

// The day an entries file of the folder is named after: the store's own name for that day.
std::optional<event::Day> named_day(const std::filesystem::path& folder,
                                    const std::filesystem::path& file) {
    const std::string name = event::path_utf8(file.filename());
    int d = 0, m = 0, y = 0;
    char tail = 0;
    if (std::sscanf(name.c_str(), "Участники %2d-%2d-%4d.cs%c", &d, &m, &y, &tail) != 4) {
        return std::nullopt;
    }
    const event::Day day{y, m, d};
    // Only a name the store itself would give, so "Участники 1-5-2026.csv" is no day of it.
    if (event::entries_export_path(folder, day).filename() != file.filename()) return std::nullopt;
    return day;
}

}  // namespace

std::optional<PreviousEntries> previous_entries(const std::filesystem::path& folder,
                                                const event::Day& day) {
    std::vector<std::pair<event::Day, std::filesystem::path>> earlier;
    std::error_code error;
    for (const auto& item : std::filesystem::directory_iterator(folder, error)) {
        const std::optional<event::Day> named = named_day(folder, item.path());
        if (named && *named < day) earlier.emplace_back(*named, item.path());
    }
    std::sort(earlier.rbegin(), earlier.rend());
    for (const auto& [at, path] : earlier) {
        std::ifstream file(path, std::ios::binary);
        std::string bytes;
        bytes.resize(event::largest_entries_file + 1);
        file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        bytes.resize(static_cast<std::size_t>(file.gcount()));
        const event::EntriesImport read = event::parse_entries_csv(bytes);
        // A day whose list was emptied, or whose file is no list, gives nothing to take.
        if (read.ok() && !read.entries.empty()) return PreviousEntries{at, read.entries};
    }
    return std::nullopt;
}

}  // namespace board
