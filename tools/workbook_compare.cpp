/*
 * Reads both workbooks into memory as maps from part name to unpacked bytes, drops the properties
 * part from each and compares the maps, so the order and compression of the parts in the zips make
 * no difference.
 */
#include "tools/workbook_compare.h"

#include <minizip/unzip.h>

#include <map>
#include <optional>
#include <string>

#include "event/day_races.h"

namespace tools {
namespace {

// In bytes, 67,108,864: checked before the buffer is made, and small enough that the casts to
// unsigned and int below lose nothing.
constexpr unsigned long largest_part = 64ul << 20;

// Every part of the zip by name, or none when it is no zip file whole.
std::optional<std::map<std::string, std::string>> parts(const std::filesystem::path& path) {
    unzFile zip = unzOpen64(event::path_utf8(path).c_str());
    if (zip == nullptr) return std::nullopt;
    std::map<std::string, std::string> out;
    bool whole = true;
    for (int rc = unzGoToFirstFile(zip); rc == UNZ_OK && whole; rc = unzGoToNextFile(zip)) {
        char name[512];
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) !=
                UNZ_OK ||
            info.uncompressed_size > largest_part || unzOpenCurrentFile(zip) != UNZ_OK) {
            whole = false;
            break;
        }
        std::string bytes(static_cast<std::size_t>(info.uncompressed_size), '\0');
        // A negative error code or a short count fails the comparison below; an empty part needs
        // no read and counts as 0 of 0.
        const int read = bytes.empty() ? 0
                                       : unzReadCurrentFile(zip, bytes.data(),
                                                            static_cast<unsigned>(bytes.size()));
        // A part whose checksum fails says so when it is closed.
        whole = read == static_cast<int>(bytes.size()) && unzCloseCurrentFile(zip) == UNZ_OK;
        out[name] = std::move(bytes);
    }
    unzClose(zip);
    if (!whole) return std::nullopt;
    return out;
}

}  // namespace

bool same_workbook(const std::filesystem::path& a, const std::filesystem::path& b) {
    auto pa = parts(a), pb = parts(b);
    // A file that cannot be read equals nothing, not even itself.
    if (!pa || !pb) return false;
    // Erasing an absent name does nothing, so a workbook without this part can still match one
    // that has it.
    pa->erase("docProps/core.xml");
    pb->erase("docProps/core.xml");
    return *pa == *pb;
}

}  // namespace tools
