#pragma once

#include <string>

namespace event {

// The cause of a failure of the day's store as the official reads it, for the SQLite result code
// the failing call returned (primary or extended); never the library's own English words.
std::string store_fault_text(int sqlite_code);

}  // namespace event
