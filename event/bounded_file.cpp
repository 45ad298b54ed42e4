/*
 * Loads a whole regular file into memory under a size cap, or says in words why it could not. The
 * type and size are checked before the file is opened, and the cap is checked again on the bytes
 * that arrive.
 */
#include "event/bounded_file.h"

#include <algorithm>
#include <fstream>
#include <system_error>

namespace event {

std::string megabytes_text(std::uintmax_t bytes) {
    // The shifts round down: 1536 bytes read as "1 КБ".
    if (bytes < 1024) return std::to_string(bytes) + " байт";
    if (bytes < (1u << 20)) return std::to_string(bytes >> 10) + " КБ";
    return std::to_string(bytes >> 20) + " МБ";
}

FileRead read_bounded(const std::filesystem::path& path, std::uintmax_t limit) {
    FileRead out;
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (error || !std::filesystem::is_regular_file(status)) {
        out.fault = std::filesystem::exists(status) ? "не обычный файл" : "файла нет";
        return out;
    }
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) {
        out.fault = "файл не читается";
        return out;
    }
    if (size > limit) {
        out.fault = "файл больше " + megabytes_text(limit);
        return out;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        out.fault = "файл не читается";
        return out;
    }
    // Read to one byte past the limit and no further, in case the file grew after the look.
    out.bytes.reserve(static_cast<std::size_t>(size));
    char chunk[1 << 16];
    while (file) {
        // At the top of the loop at most limit bytes are held, so room is at least 1. With a limit
        // of 10 and a file grown to 12, room is 11; the 11 bytes read exceed 10 and the file is
        // refused.
        const std::uintmax_t room = limit + 1 - out.bytes.size();
        file.read(chunk,
                  static_cast<std::streamsize>(std::min<std::uintmax_t>(sizeof chunk, room)));
        // The last read usually comes up short and sets the stream's fail state, yet gcount still
        // tells how many bytes are to be kept.
        out.bytes.append(chunk, static_cast<std::size_t>(file.gcount()));
        if (out.bytes.size() > limit) {
            out.bytes.clear();
            out.fault = "файл больше " + megabytes_text(limit);
            return out;
        }
    }
    if (file.bad()) {
        out.bytes.clear();
        out.fault = "файл не читается";
    }
    return out;
}

}  // namespace event
