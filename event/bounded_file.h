#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace event {

struct FileRead {
    std::string bytes;
    std::string fault;  // why nothing was read; empty when the bytes are the file's
    bool ok() const { return fault.empty(); }
};

// The bytes of a regular file of at most `limit` bytes. The file's type is looked at before it is
// opened, so a pipe, a device or a folder in its place is never opened (a pipe's reader would
// wait for a writer, a device may never end), and no more than `limit` bytes are read even when
// the file grows meanwhile.
FileRead read_bounded(const std::filesystem::path& path, std::uintmax_t limit);

// "2 МБ": a limit as the messages say it.
std::string megabytes_text(std::uintmax_t bytes);

}  // namespace event
