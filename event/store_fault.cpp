/*
 * Turns an SQLite result code into Russian words for the official, with codes that come to the
 * same thing for the reader gathered under one text.
 */
#include "event/store_fault.h"

#include <sqlite3.h>

namespace event {

std::string store_fault_text(int sqlite_code) {
    // An extended code keeps its primary code in the low byte, so one switch serves both:
    // SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xff is 5, SQLITE_BUSY.
    switch (sqlite_code & 0xff) {
        case SQLITE_FULL:
            return "диск заполнен";
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_PROTOCOL:
            return "база занята другой программой";
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
        case SQLITE_FORMAT:
        case SQLITE_SCHEMA:
            return "файл базы повреждён или не является базой";
        case SQLITE_CANTOPEN:
            return "файл базы не открывается (нет папки или прав на неё, или на месте файла "
                   "папка)";
        case SQLITE_READONLY:
            return "база открыта только для чтения (нет прав на запись)";
        case SQLITE_PERM:
        case SQLITE_AUTH:
            return "нет прав на файл базы";
        case SQLITE_IOERR:
            return "ошибка чтения или записи диска";
        case SQLITE_NOMEM:
            return "не хватает памяти";
        case SQLITE_TOOBIG:
        case SQLITE_NOLFS:
            return "файл базы слишком велик";
        case SQLITE_CONSTRAINT:
            return "запись противоречит уже сохранённой";
        default:
            // Shows the code as it came, not the masked one, so the detail of an extended code is
            // kept.
            return "сбой базы (код " + std::to_string(sqlite_code) + ")";
    }
}

}  // namespace event
