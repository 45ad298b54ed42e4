/*
 * Renders a class's standings as CSV, as an HTML page and as an Excel workbook through
 * libxlsxwriter, and saves the three for each class that has rows. The column headings come from
 * season_columns in all three, so each writer has to lay out its rows the same way: place, name,
 * club, a place and points pair per day in c.days, then the total. score_on finds the pair by
 * season day index. Failures come back as text and do not stop the remaining sheets.
 */
#include "season/season_sheet.h"

#include <xlsxwriter.h>

#include <chrono>
#include <ctime>

#include "event/atomic_file.h"
#include "event/csv_text.h"
#include "event/entries.h"
#include "event/sheet_page.h"

namespace season {
namespace {

const SeasonDay& day_of(const SeasonSettings& s, std::size_t d) {
    // at() throws on an index beyond the settings' days, so the class's day indexes must come from
    // these same settings.
    return s.days.at(d);
}

// Null means the competitor has no score for that day; the writers then leave both cells of the
// pair empty.
const DayScore* score_on(const SeasonRow& row, std::size_t d) {
    for (const DayScore& s : row.days) {
        if (static_cast<std::size_t>(s.day) == d) return &s;
    }
    return nullptr;
}

std::string rule_text(const SeasonSettings& s) {
    std::string text = "Очки по месту каждого дня";
    bool weighted = false;
    // Looks at the whole season, so the words about weights can appear for a class whose own days
    // all weigh 1.
    for (const SeasonDay& d : s.days) weighted = weighted || d.weight != 1;
    if (weighted) text += " (с коэффициентом дня)";
    text += s.best_of > 0 ? "; в зачёт идут " + std::to_string(s.best_of) + " лучших дней"
                          : "; в зачёт идут все дни";
    if (s.min_days > 0)
        text += "; в зачёте участники не менее " + std::to_string(s.min_days) + " дней";
    text +=
        "; при равенстве очков — больше первых мест, затем вторых и далее, затем лучшее место в "
        "последний общий день.";
    return text;
}

std::string title_text(const SeasonSettings& s, const ClassStandings& c) {
    return "Сезон " + std::to_string(s.year) + ": " + event::class_text_of(c.class_token);
}

std::string place_text(int32_t place) {
    // Place 0 marks an unranked competitor, who is still listed, with an empty cell.
    return place > 0 ? std::to_string(place) : std::string();
}

}  // namespace

std::string season_base_name(const std::string& class_token, int32_t year) {
    return "Сезон " + class_token + " " + std::to_string(year);
}

std::vector<std::string> season_columns(const SeasonSettings& settings, const ClassStandings& c) {
    std::vector<std::string> out = {"Место", "Участник", "Клуб"};
    // c.days holds positions in settings.days, not dates. A class that raced on two days gets 3 +
    // 2 * 2 + 1 = 8 columns.
    for (std::size_t d : c.days) {
        const std::string date = event::day_text(day_of(settings, d).day);
        out.push_back(date + ", место");
        out.push_back(date + ", очки");
    }
    out.push_back("Очки");
    return out;
}

std::string season_csv(const SeasonSettings& settings, const ClassStandings& c) {
    std::string out(event::utf8_bom);
    // Joins the fields as they are, without quoting, so text must go through the event::csv_
    // helpers first; the date headings, for one, contain a comma.
    const auto add_row = [&out](const std::vector<std::string>& fields) {
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i > 0) out += ',';
            out += fields[i];
        }
        out += "\r\n";
    };
    std::vector<std::string> header;
    for (const std::string& name : season_columns(settings, c)) {
        header.push_back(event::csv_plain(name));
    }
    add_row(header);
    for (const SeasonRow& row : c.rows) {
        const Person& who = c.competitors.at(row.competitor);
        std::vector<std::string> fields = {place_text(row.place), event::csv_text(who.name),
                                           event::csv_text(who.club)};
        for (std::size_t d : c.days) {
            const DayScore* s = score_on(row, d);
            // Empty fields, not skipped ones, keep the later days and the total under their
            // headings.
            fields.push_back(s ? std::to_string(s->place) : "");
            fields.push_back(s ? std::to_string(s->points) : "");
        }
        fields.push_back(std::to_string(row.points));
        add_row(fields);
    }
    return out;
}

std::string season_page(const SeasonSettings& settings, const ClassStandings& c) {
    using event::html_text;
    std::string out =
        "<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"ru\">\n<head>\n"
        "<meta charset=\"utf-8\"/>\n<title>" +
        html_text(title_text(settings, c)) +
        "</title>\n<style>\n"
        "body{font-family:sans-serif;margin:1em}table{border-collapse:collapse}"
        "th,td{border:1px solid #000;padding:2px 6px;text-align:right}"
        "td.t{text-align:left}.x{text-decoration:line-through;color:#555}"
        "@page{size:A4 landscape;margin:1cm}\n"
        "</style>\n</head>\n<body>\n<h1>" +
        html_text(title_text(settings, c)) + "</h1>\n<p>" + html_text(rule_text(settings)) +
        " Зачёркнуты очки дней, не идущих в зачёт.</p>\n<table>\n<thead>\n<tr>";
    for (const std::string& name : season_columns(settings, c)) {
        out += "<th>" + html_text(name) + "</th>";
    }
    out += "</tr>\n";
    bool weighted = false;
    // Only this class's days count here, so the extra heading row appears when at least one of its
    // own days is weighted.
    for (std::size_t d : c.days) weighted = weighted || day_of(settings, d).weight != 1;
    if (weighted) {
        out += "<tr><th></th><th></th><th></th>";
        for (std::size_t d : c.days) {
            // Spans the day's place and points columns; with the three empty cells before and one
            // after, the row matches the width of the headings.
            out += "<th colspan=\"2\">коэффициент " + std::to_string(day_of(settings, d).weight) +
                   "</th>";
        }
        out += "<th></th></tr>\n";
    }
    out += "</thead>\n<tbody>\n";
    for (const SeasonRow& row : c.rows) {
        const Person& who = c.competitors.at(row.competitor);
        out += "<tr><td>" + place_text(row.place) + "</td><td class=\"t\">" + html_text(who.name) +
               "</td><td class=\"t\">" + html_text(who.club) + "</td>";
        for (std::size_t d : c.days) {
            const DayScore* s = score_on(row, d);
            if (s == nullptr) {
                out += "<td></td><td></td>";
            } else if (s->counted) {
                out += "<td>" + std::to_string(s->place) + "</td><td><b>" +
                       std::to_string(s->points) + "</b></td>";
            } else {
                // Points outside the best days are still shown, struck through, though row.points
                // leaves them out.
                out += "<td>" + std::to_string(s->place) + "</td><td><del class=\"x\">" +
                       std::to_string(s->points) + "</del></td>";
            }
        }
        out += "<td><b>" + std::to_string(row.points) + "</b></td></tr>\n";
    }
    out += "</tbody>\n</table>\n";
    if (settings.min_days > 0) {
        out += "<p>Без места: участвовали менее чем в " + std::to_string(settings.min_days) +
               " днях.</p>\n";
    }
    out += "</body>\n</html>\n";
    return out;
}

std::string write_season_xlsx(const std::filesystem::path& path, const SeasonSettings& settings,
                              const ClassStandings& c) {
    const std::string failed = "не удалось записать " + event::path_utf8(path.filename());
    lxw_workbook* wb = workbook_new(event::path_utf8(path).c_str());
    if (wb == nullptr) return failed;
    // A fixed date in the workbook's properties (and its zip entries), so that the same season
    // gives the same bytes: the last day of the season's year.
    using namespace std::chrono;
    const sys_seconds end = sys_days{year{settings.year} / December / 31} + hours{12};
    lxw_doc_properties properties{};
    // For 2026 this is noon UTC on 31 December 2026, counted in seconds from the Unix epoch.
    properties.created = static_cast<time_t>(end.time_since_epoch().count());
    workbook_set_properties(wb, &properties);
    // Excel allows at most 31 characters in a worksheet name, and libxlsxwriter refuses a longer
    // one.
    lxw_worksheet* ws = workbook_add_worksheet(wb, c.class_token.substr(0, 31).c_str());
    // Formats belong to the workbook and are freed by workbook_close, so none is released here.
    lxw_format* bold = workbook_add_format(wb);
    format_set_bold(bold);
    lxw_format* header = workbook_add_format(wb);
    format_set_bold(header);
    format_set_text_wrap(header);
    format_set_border(header, LXW_BORDER_THIN);
    lxw_format* counted = workbook_add_format(wb);
    format_set_bold(counted);
    lxw_format* dropped = workbook_add_format(wb);
    format_set_font_strikeout(dropped);
    lxw_row_t row = 0;
    worksheet_write_string(ws, row++, 0, title_text(settings, c).c_str(), bold);
    worksheet_write_string(ws, row++, 0, rule_text(settings).c_str(), nullptr);
    // Leaves a blank row: title in Excel's row 1, rule in 2, headings in 4, competitors from 5.
    ++row;
    const std::vector<std::string> columns = season_columns(settings, c);
    for (std::size_t k = 0; k < columns.size(); ++k) {
        worksheet_write_string(ws, row, static_cast<lxw_col_t>(k), columns[k].c_str(), header);
    }
    ++row;
    for (const SeasonRow& r : c.rows) {
        const Person& who = c.competitors.at(r.competitor);
        lxw_col_t col = 0;
        if (r.place > 0) worksheet_write_number(ws, row, col, r.place, nullptr);
        // The column moves on even when no place is written, so the name stays in column 1,
        // counted from 0.
        ++col;
        worksheet_write_string(ws, row, col++, who.name.c_str(), nullptr);
        worksheet_write_string(ws, row, col++, who.club.c_str(), nullptr);
        for (std::size_t d : c.days) {
            if (const DayScore* s = score_on(r, d)) {
                worksheet_write_number(ws, row, col, s->place, nullptr);
                worksheet_write_number(ws, row, col + 1, s->points, s->counted ? counted : dropped);
            }
            // Steps over the pair whether or not it was written; after the last day col is the
            // total's column, 3 + 2 * 2 = 7 for two days.
            col += 2;
        }
        worksheet_write_number(ws, row, col, static_cast<double>(r.points), bold);
        ++row;
    }
    worksheet_set_column(ws, 1, 2, 24, nullptr);
    // The file is put together and written by workbook_close, which also frees the workbook, so
    // errors in writing show up here and wb is gone afterwards.
    return workbook_close(wb) == LXW_NO_ERROR ? std::string() : failed;
}

std::vector<std::string> write_season_sheets(const std::filesystem::path& folder,
                                             const SeasonStandings& standings) {
    std::vector<std::string> failed;
    const auto note = [&failed](const std::string& fault) {
        if (!fault.empty()) failed.push_back(fault);
    };
    const SeasonSettings& s = standings.settings;
    for (const ClassStandings& c : standings.classes) {
        if (c.rows.empty()) continue;
        const std::string base = season_base_name(c.class_token, s.year);
        note(event::write_atomically(folder / event::utf8_path(base + ".html"), season_page(s, c)));
        const std::filesystem::path xlsx = folder / event::utf8_path(base + ".xlsx");
        const std::filesystem::path part = event::part_path(xlsx);
        const std::string xlsx_fault = write_season_xlsx(part, s, c);
        // The workbook is built under the part path and moved to the real name only when it closed
        // without error; after a failed build an existing .xlsx keeps its content.
        note(xlsx_fault.empty() ? event::replace_with(part, xlsx) : xlsx_fault);
        note(event::write_atomically(folder / event::utf8_path(base + ".csv"), season_csv(s, c)));
    }
    return failed;
}

}  // namespace season
