/*
 * Checks the Russian cause that store_fault_text gives for an SQLite result code, first by exact
 * text for chosen codes and then by a sweep over many codes that looks for empty or English texts.
 */
#include "event/store_fault.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

namespace event {
namespace {

struct Cause {
    int code;
    std::string text;
};

// Extended codes stand beside their primary ones, as SQLITE_BUSY_SNAPSHOT does beside SQLITE_BUSY,
// and must give the same text.
TEST(StoreFaultText, SaysTheCauseInRussian) {
    const Cause causes[] = {
        {SQLITE_FULL, "диск заполнен"},
        {SQLITE_IOERR_WRITE, "ошибка чтения или записи диска"},
        {SQLITE_BUSY, "база занята другой программой"},
        {SQLITE_BUSY_SNAPSHOT, "база занята другой программой"},
        {SQLITE_LOCKED, "база занята другой программой"},
        {SQLITE_NOTADB, "файл базы повреждён или не является базой"},
        {SQLITE_CORRUPT, "файл базы повреждён или не является базой"},
        {SQLITE_CORRUPT_INDEX, "файл базы повреждён или не является базой"},
        {SQLITE_READONLY, "база открыта только для чтения (нет прав на запись)"},
        {SQLITE_READONLY_DIRECTORY, "база открыта только для чтения (нет прав на запись)"},
        {SQLITE_PERM, "нет прав на файл базы"},
        {SQLITE_NOMEM, "не хватает памяти"},
    };
    for (const Cause& c : causes) EXPECT_EQ(store_fault_text(c.code), c.text) << c.code;
    // Only the beginning is fixed here; the text may go on after it.
    EXPECT_EQ(store_fault_text(SQLITE_CANTOPEN).rfind("файл базы не открывается", 0), 0u);
}

// No code, the success's included, gives the library's English words ("not an error",
// "database is locked") or an empty cause.
TEST(StoreFaultText, NeverTheLibrarysWords) {
    for (int primary = 0; primary <= 28; ++primary) {
        for (int extended = 0; extended < 8; ++extended) {
            // SQLite keeps the primary code in the low byte and the extended part above it: 5 with
            // 2 gives 517, SQLITE_BUSY_SNAPSHOT. The sweep also makes combinations that SQLite
            // does not define.
            const int code = primary | (extended << 8);
            const std::string text = store_fault_text(code);
            EXPECT_FALSE(text.empty()) << code;
            EXPECT_EQ(text.find(sqlite3_errstr(code)), std::string::npos) << code;
            EXPECT_EQ(text.find("error"), std::string::npos) << code;
        }
    }
}

}  // namespace
}  // namespace event
