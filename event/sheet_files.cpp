/*
 * Writes the files of a day's sheet, class by class: a page, a spreadsheet, and a CSV for each
 * ranking that has rows. A fault is noted and the work goes on, so one file that cannot be written
 * does not hold back the others.
 */
#include "event/sheet_files.h"

#include "event/atomic_file.h"
#include "event/sheet_csv.h"
#include "event/sheet_page.h"
#include "event/sheet_xlsx.h"

namespace event {

std::string sheet_base_name(const std::string& class_token, const Day& day) {
    return "Итоги " + class_token + " " + day_text(day);
}

// "Final" in the name keeps this table apart from the qualifying one, which takes the base name.
std::string final_csv_name(const std::string& class_token, const Day& day) {
    return "Итоги " + class_token + " Final " + day_text(day) + ".csv";
}

std::vector<std::string> write_day_sheet(const std::filesystem::path& folder,
                                         const DaySheet& sheet) {
    std::vector<std::string> failed;
    const auto note = [&failed](const std::string& fault) {
        if (!fault.empty()) failed.push_back(fault);
    };
    for (const ClassSheet& c : sheet.classes) {
        const std::string base = sheet_base_name(c.class_token, sheet.day);
        note(write_atomically(folder / utf8_path(base + ".html"), class_page(sheet, c)));
        const std::filesystem::path xlsx = folder / utf8_path(base + ".xlsx");
        const std::filesystem::path part = part_path(xlsx);
        const std::string xlsx_fault = write_class_xlsx(part, sheet, c);
        // The spreadsheet is built under its part name and takes the real name only if that
        // succeeded, so a failed build leaves an existing file in place.
        note(xlsx_fault.empty() ? replace_with(part, xlsx) : xlsx_fault);
        if (!c.qualifying.rows.empty()) {
            note(write_atomically(folder / utf8_path(base + ".csv"), ranking_csv(c.qualifying)));
        }
        if (!c.final_ranking.rows.empty()) {
            note(write_atomically(folder / utf8_path(final_csv_name(c.class_token, sheet.day)),
                                  ranking_csv(c.final_ranking)));
        }
    }
    return failed;
}

}  // namespace event
