/*
 * Finds and deletes the files of a day's sheet that the sheet as now computed has no content for.
 * stale_sheet_files takes the classes from the race lines, picks the paths whose content is gone,
 * and keeps those that written_by_sheet recognises; remove_stale_sheets deletes these and collects
 * the errors. The beginnings expected of pages and tables are made by running the sheet's own
 * writers on empty data, so they follow a change of format without an edit here.
 */
#include "additions/race_day/stale_sheets.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <system_error>

#include "event/sheet_columns.h"
#include "event/sheet_csv.h"
#include "event/sheet_files.h"
#include "event/sheet_page.h"

namespace board {
namespace {

// Enough for every beginning compared below; a workbook's names are looked for in its first
// and last bytes (the zip's first entry and its directory).
constexpr std::size_t head_bytes = 4096;
// This is 16 MiB. It bounds memory, since workbook_of_ours reads the whole file; a larger workbook
// is not recognised and stays on disk.
constexpr std::size_t largest_workbook = 16u << 20;

// A file shorter than the limit fails the read, yet gcount still gives the bytes that came, and
// the string is cut to them. A file that does not open gives an empty string, which matches no
// beginning.
std::string read_head(const std::filesystem::path& path, std::size_t limit) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes(limit, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(limit));
    bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    return bytes;
}

// The page's fixed beginning up to its title, which names the class and the day.
std::string page_head(const std::string& class_token, const event::Day& day) {
    event::DaySheet sheet;
    sheet.day = day;
    event::ClassSheet c;
    c.class_token = class_token;
    const std::string page = event::class_page(sheet, c);
    const std::size_t title_end = page.find("</title>");
    return title_end == std::string::npos ? page : page.substr(0, title_end);
}

// The table's beginning: its byte order mark and the columns before the heats.
std::string table_head() {
    // Cuts the header at the comma that ends the leading columns: were there three, "a,b,c,d"
    // would become "a,b,c". With fewer commas the whole table is compared.
    const std::string table = event::ranking_csv(event::Ranking{});
    std::size_t at = 0;
    for (std::size_t k = 0; k < event::leading_columns && at != std::string::npos; ++k) {
        at = table.find(',', at + 1);
    }
    return at == std::string::npos ? table : table.substr(0, at);
}

// A zip stores its parts' names uncompressed, so they can be searched for without unpacking.
bool workbook_of_ours(const std::filesystem::path& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error || size > largest_workbook) return false;
    const std::string bytes = read_head(path, static_cast<std::size_t>(size));
    return bytes.starts_with(std::string_view("PK\x03\x04", 4)) &&
           bytes.find("xl/workbook.xml") != std::string::npos &&
           bytes.find("xl/worksheets/sheet1.xml") != std::string::npos;
}

struct ClassFiles {
    std::filesystem::path page, workbook, table, final_table;
};

ClassFiles files_of(const std::filesystem::path& folder, const std::string& class_token,
                    const event::Day& day) {
    const std::string base = event::sheet_base_name(class_token, day);
    return {folder / event::utf8_path(base + ".html"), folder / event::utf8_path(base + ".xlsx"),
            folder / event::utf8_path(base + ".csv"),
            folder / event::utf8_path(event::final_csv_name(class_token, day))};
}

// symlink_status does not follow links, so a symbolic link is not regular and is left alone. A
// missing path or an error also gives false, without throwing.
bool is_regular(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(std::filesystem::symlink_status(path, error));
}

}  // namespace

bool written_by_sheet(const std::filesystem::path& path, const std::string& class_token,
                      const event::Day& day) {
    if (!is_regular(path)) return false;
    const std::string ext = path.extension().string();
    if (ext == ".html") return read_head(path, head_bytes).starts_with(page_head(class_token, day));
    if (ext == ".csv") return read_head(path, head_bytes).starts_with(table_head());
    if (ext == ".xlsx") return workbook_of_ours(path);
    return false;
}

std::vector<std::filesystem::path> stale_sheet_files(const std::filesystem::path& folder,
                                                     const event::DaySheet& sheet) {
    std::set<std::string> raced;
    // The classes come from the race lines because one missing from sheet.classes is the very case
    // looked for. The set visits a class with several races once.
    for (const event::DayRaceLine& line : sheet.races) raced.insert(line.settings.class_token);
    std::vector<std::filesystem::path> out;
    for (const std::string& token : raced) {
        const ClassFiles files = files_of(folder, token, sheet.day);
        const auto shown =
            std::find_if(sheet.classes.begin(), sheet.classes.end(),
                         [&](const event::ClassSheet& c) { return c.class_token == token; });
        std::vector<std::filesystem::path> gone;
        if (shown == sheet.classes.end()) {
            gone = {files.page, files.workbook, files.table, files.final_table};
        } else {
            // A class still shown keeps its page and workbook. With qualifying rows but no final
            // rows, just the final's table is listed.
            if (shown->qualifying.rows.empty()) gone.push_back(files.table);
            if (shown->final_ranking.rows.empty()) gone.push_back(files.final_table);
        }
        for (const std::filesystem::path& p : gone) {
            // A name built from a journal's class stays in the folder, or is not touched.
            if (p.parent_path() != folder) continue;
            if (written_by_sheet(p, token, sheet.day)) out.push_back(p);
        }
    }
    return out;
}

std::vector<std::string> remove_stale_sheets(const std::filesystem::path& folder,
                                             const event::DaySheet& sheet) {
    std::vector<std::string> failed;
    for (const std::filesystem::path& p : stale_sheet_files(folder, sheet)) {
        std::error_code error;
        // remove returns false without an error when the file is already gone, which is no
        // failure. One file's error does not stop the others.
        if (!std::filesystem::remove(p, error) && error) {
            failed.push_back(event::path_utf8(p) + ": не удалён: " + error.message());
        }
    }
    return failed;
}

}  // namespace board
