#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "journal/journal_record.h"

namespace journal {

enum class ReadStatus : uint8_t {
    whole,          // every line is a whole record
    torn_tail,      // the last line was cut (no line end): a write the power cut short
    bad_line,       // a line before the end is damaged
    empty,          // no bytes, or not even a whole first line
    not_journal,    // the first line is no journal header
    other_version,  // a journal of another format version
    stopped,        // the caller stopped the reading at a record (the last one kept)
};

struct JournalRead {
    ReadStatus status = ReadStatus::empty;
    int32_t version = 0;
    // Every whole record before the first fault, in the file's order.
    std::vector<Record> records;
    // Line number (from 1, the header being line 1) of the first bad line.
    int32_t bad_line = 0;
    LineFault fault = LineFault::none;
};

// Reads a journal's bytes. Never fails: what cannot be read is reported in the status. With
// `go_on`, each whole record is handed to it as it is read, and a false answer ends the
// reading after that record.
JournalRead read_journal(std::string_view bytes,
                         const std::function<bool(const Record&)>& go_on = {});

}  // namespace journal
