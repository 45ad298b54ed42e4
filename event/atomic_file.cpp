/*
 * Replaces a file by way of a neighbour with ".part" added to its name: the bytes go there first,
 * then the neighbour is renamed over the target. A failed append or rename removes the neighbour,
 * and the message names the target rather than the part.
 */
#include "event/atomic_file.h"

#include <system_error>

#include "event/day_races.h"
#include "platform/core/durable_file.h"

namespace event {

std::filesystem::path part_path(const std::filesystem::path& path) {
    std::filesystem::path part = path;
    // += adds no directory separator, so "day.csv" becomes "day.csv.part" in the same folder.
    part += ".part";
    return part;
}

std::string replace_with(const std::filesystem::path& written, const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::rename(written, path, error);
    if (!error) return {};
    std::filesystem::remove(written, error);
    return "не удалось записать " + path_utf8(path.filename());
}

std::string write_atomically(const std::filesystem::path& path, std::string_view bytes) {
    const std::filesystem::path part = part_path(path);
    std::error_code error;
    std::filesystem::remove(part, error);  // left by a write cut short
    platform::DurableFile file;
    const std::string failed = "не удалось записать " + path_utf8(path.filename());
    if (file.create_new(path_utf8(part)) != platform::DurableFile::Created::ok) return failed;
    const bool written = file.append(bytes);
    // Closed before the rename or the removal, since Windows can refuse either on an open file.
    file.close();
    if (!written) {
        std::filesystem::remove(part, error);
        return failed;
    }
    return replace_with(part, path);
}

}  // namespace event
