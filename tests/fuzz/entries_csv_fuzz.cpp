// Fuzzes the entries table's import: any bytes are taken whole or refused with a line named, and
// a list taken is one the program accepts and reads back from its own export as it was.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "event/entries_csv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const event::EntriesImport read = event::parse_entries_csv(bytes);
    if (!read.ok()) {
        if (!read.entries.empty()) std::abort();
        return 0;
    }
    if (!event::entries_fault(read.entries).empty()) std::abort();
    const event::EntriesImport again = event::parse_entries_csv(event::entries_csv(read.entries));
    if (!again.ok() || again.entries != read.entries) std::abort();
    return 0;
}
