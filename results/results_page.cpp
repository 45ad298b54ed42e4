/*
 * Builds the whole results page as one string, section by section, and returns it as UTF-8. The
 * entry point works on a copy of the input with the racer count clamped, and the section writers
 * append to the same string in page order: header, standings, interruptions, two charts, then each
 * racer's laps. Each writer closes the elements it opens, so the result stays well formed. Which
 * parts a reader sees at a given width is left to the style sheet, keyed by the class names that
 * the writers put on their elements.
 */
#include "results/results_page.h"

#include <QString>
#include <QStringList>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "results/race_figures.h"
#include "results/results_charts.h"

namespace results {
namespace {

constexpr int32_t laps_per_row = 10;

// The narrow figure is hidden by default and the phone rule swaps the two, so exactly one drawing
// of each chart shows. That rule is limited to screens, so paper, however narrow, keeps the full
// table and the wide chart. The class names here must match those in the writers below.
const char* const style_sheet = R"(
@page { size: A4; margin: 14mm 12mm; }
body { font-family: sans-serif; color: #000; background: #fff; margin: 1em auto; max-width: 60em;
  padding: 0 0.5em; line-height: 1.35; }
h1 { font-size: 1.5em; margin: 0 0 0.4em; }
h2 { font-size: 1.2em; margin: 1.2em 0 0.4em; break-after: avoid; }
h3 { font-size: 1em; margin: 0.9em 0 0.3em; break-after: avoid; }
dl.race { display: grid; grid-template-columns: max-content auto; gap: 0.1em 1em; margin: 0; }
dl.race dt { font-weight: bold; }
dl.race dd { margin: 0; }
table { border-collapse: collapse; }
th, td { border: 1px solid #000; padding: 0.15em 0.45em; }
th { background: #e8e8e8; }
td.n { text-align: right; font-variant-numeric: tabular-nums; }
td.best { font-weight: bold; text-decoration: underline; }
table.laps td { min-width: 3.2em; }
.wide { overflow-x: auto; }
figure { margin: 0.5em 0; break-inside: avoid; }
figure svg { width: 100%; height: auto; }
figcaption { font-size: 0.9em; }
section.racer { break-inside: avoid; }
figure.narrow { display: none; }
/* A phone: the standings fold their last columns under each row, the lap tables shrink to fit,
   and the charts come in their narrow drawing, whose letters stay at 12 px and more. */
@media screen and (max-width: 47.99em) {
  figure.wide { display: none; }
  figure.narrow { display: block; }
  table.standings { display: block; width: 100%; }
  table.standings thead, table.standings tbody { display: block; }
  table.standings tr { display: flex; flex-wrap: wrap; border-bottom: 1px solid #000; }
  table.standings thead tr { background: #e8e8e8; font-weight: bold; }
  table.standings th, table.standings td { border: none; box-sizing: border-box; }
  table.standings th { background: none; text-align: left; }
  table.standings .main { width: 18%; }
  table.standings .main + .main { width: 22%; }
  table.standings .main.last { width: 38%; }
  table.standings th.fold { display: none; }
  table.standings td.fold { flex: 0 1 auto; text-align: left; font-size: 0.85em; color: #333;
    padding-top: 0; margin-right: 0.6em; }
  table.standings td.fold[data-label]::before { content: attr(data-label) ": "; }
  table.laps { font-size: 0.8em; }
  table.laps th, table.laps td { padding: 0.1em 0.2em; }
  table.laps td { min-width: 0; }
}
@media print {
  body { margin: 0; max-width: none; font-size: 10pt; }
  th { background: none; }
  .wide { overflow: visible; }
  figure.wide { display: block; }
  figure.narrow { display: none; }
}
)";

// Race texts and names pass through here before entering the markup; a raw "<" or "&" in a class
// or a name would break the page as XML.
QString html(const std::string& utf8) {
    return QString::fromStdString(utf8).toHtmlEscaped();
}

// The text is escaped here, so callers pass it plain, while cls goes in as it is. Both values go
// to a single arg call, because chained calls would take a "%1" inside the text for a placeholder.
QString cell(const std::string& text, const char* cls = "n") {
    return QStringLiteral("<td class=\"%1\">%2</td>").arg(QLatin1String(cls), html(text));
}

// A cell that folds under its row on a narrow screen, named there by its column's heading
// (none: the text says enough).
QString folded_cell(const std::string& text, const char* heading) {
    // Without the data-label attribute the style sheet's ::before rule does not match, so no
    // heading is put before the text.
    if (heading == nullptr) return QStringLiteral("<td class=\"n fold\">%1</td>").arg(html(text));
    return QStringLiteral("<td class=\"n fold\" data-label=\"%1\">%2</td>")
        .arg(QString::fromUtf8(heading), html(text));
}

// The generator's document without its XML declaration, to stand inside the page.
QString inline_svg(const QByteArray& document) {
    // An XML declaration is allowed only at the very start of a document, so everything before the
    // root element is cut. If no root is found, the bytes go in whole.
    const qsizetype start = document.indexOf("<svg");
    return QString::fromUtf8(start < 0 ? document : document.mid(start)).trimmed();
}

void add_header(QString& out, const protocol::ProtocolInput& in) {
    out += "<h1>Результаты гонки</h1>\n<dl class=\"race\">\n";
    // The values are plain text and are escaped in the loop; the labels are literals and need no
    // escaping.
    const std::vector<std::pair<const char*, std::string>> rows{
        {"Дата и время гонки", protocol::protocol_date_text(in.event_datetime)},
        {"Гонка в классе", in.class_text},
        {"Заезд", in.heat_text},
        {"Группа", in.group_text},
        {"Количество участников", std::to_string(in.racer_count)}};
    for (const auto& [label, value] : rows) {
        out +=
            QStringLiteral("<dt>%1</dt><dd>%2</dd>\n").arg(QString::fromUtf8(label), html(value));
    }
    out += "</dl>\n";
}

void add_standings(QString& out, const protocol::ProtocolInput& in, const RacerNames& names) {
    out +=
        "<h2>Итоги</h2>\n<div class=\"wide\"><table class=\"standings\">\n<thead><tr>"
        "<th class=\"main\">Место</th><th class=\"main\">Гонщик</th><th class=\"main\">Кругов</th>"
        "<th class=\"main last\">Лучший круг, с</th><th class=\"fold\">На круге</th>"
        "<th class=\"fold\">Секунд после финиша</th><th class=\"fold\">Время гонки</th></tr>"
        "</thead>\n<tbody>\n";
    // The order yields racer numbers, which index the racers directly; the places shown are the
    // ones stored in the input, not counted here.
    for (int32_t k : standings_order(in)) {
        const protocol::ProtocolRacer& r = in.racers[k];
        // A racer without counted laps has no best lap and no race time, so those cells get a dash
        // instead of a zero that would read as a result.
        const bool any = counted_laps(r) > 0;
        out += "<tr>" + cell(std::to_string(r.place), "n main") +
               cell(racer_label(k, names), "n main") + cell(std::to_string(r.laps), "n main") +
               cell(any ? seconds_text(r.best_lap_ms, ',') : "—", "n main last") +
               folded_cell(any ? std::to_string(r.best_lap_no) : "—", "На круге") +
               (crossed_after_finish(r)
                    ? folded_cell(seconds_text(r.finish_ms, ','), "После финиша, с")
                    : folded_cell("без финиша", nullptr)) +
               folded_cell(any ? race_time_text(crossings_from_start(r).back()) : "—", "Время") +
               "</tr>\n";
    }
    out += "</tbody>\n</table></div>\n";
}

// Where the program was down, and the laps of each racer that span it: the
// official adds the crossings counted by hand in it.
void add_interruptions(QString& out, const protocol::ProtocolInput& in) {
    // An uninterrupted race gets no section at all, not an empty list.
    if (in.interruptions.empty()) return;
    out += "<h2>Перерыв в работе программы</h2>\n<ul class=\"interruptions\">\n";
    for (const engine::Interruption& gap : in.interruptions) {
        QStringList spanning;
        for (int32_t k = 1; k <= in.racer_count; ++k) {
            const std::vector<int64_t> at = crossings_from_start(in.racers[k]);
            // at[0] is the start, at[n] the end of lap n.
            for (std::size_t n = 1; n < at.size(); ++n) {
                // A lap spans the gap when it began no later than the gap and ended no earlier.
                // For a gap from 60 000 to 90 000 ms, crossings at 55 000 and 95 000 make a
                // spanning lap; one more crossing at 70 000 splits it, and neither part is listed.
                // A lap that was never finished has no end entry and is not listed either.
                if (at[n - 1] <= gap.from_ms && at[n] >= gap.to_ms) {
                    spanning << QStringLiteral("гонщик %1 — круг %2")
                                    .arg(QString::number(k), QString::number(n));
                }
            }
        }
        out += QStringLiteral(
                   "<li>С %1 до %2 времени гонки программа не работала; пересечения за это "
                   "время отмечены только добавленные вручную. Круги через перерыв: %3.</li>\n")
                   .arg(html(race_time_text(gap.from_ms)), html(race_time_text(gap.to_ms)),
                        spanning.isEmpty() ? QStringLiteral("нет")
                                           : spanning.join(QStringLiteral("; ")));
    }
    out += "</ul>\n";
}

// The chart twice: wide for a screen or a sheet, narrow for a phone; the style shows one.
void add_chart(QString& out, const char* heading, const QByteArray& wide, const QByteArray& narrow,
               const QString& caption) {
    // Heading and caption are inserted without escaping, so callers must pass text that is already
    // fit for markup.
    out += QStringLiteral("<h2>%1</h2>\n").arg(QString::fromUtf8(heading));
    // The pairs hold pointers, so the SVG bytes are not copied for the loop.
    for (const auto& [cls, svg] : {std::pair{"wide", &wide}, std::pair{"narrow", &narrow}}) {
        out += QStringLiteral("<figure class=\"%1\">\n").arg(QLatin1String(cls));
        out += inline_svg(*svg);
        out += QStringLiteral("\n<figcaption>%1</figcaption>\n</figure>\n").arg(caption);
    }
}

void add_racer(QString& out, const protocol::ProtocolInput& in, int32_t k,
               const RacerNames& names) {
    const protocol::ProtocolRacer& r = in.racers[k];
    const int32_t laps = counted_laps(r);
    // The racer's label is the only free text in this heading, hence the only value escaped; the
    // rest are numbers and a fixed phrase.
    out += QStringLiteral("<section class=\"racer\">\n<h3>Гонщик %1: место %2, кругов %3%4</h3>\n")
               .arg(html(racer_label(k, names)), QString::number(r.place), QString::number(r.laps),
                    crossed_after_finish(r) ? QString() : QStringLiteral(", без финиша"));
    // The early return has to close the section itself, since the closing tag at the end of the
    // function is not reached.
    if (laps == 0) {
        out += "<p>Кругов нет.</p>\n</section>\n";
        return;
    }
    out += "<div class=\"wide\"><table class=\"laps\">\n<thead><tr><th>Круги</th>";
    for (int32_t c = 1; c <= laps_per_row; ++c) out += QStringLiteral("<th>%1</th>").arg(c);
    out += "</tr></thead>\n<tbody>\n";
    // Laps count from 1 and each row covers ten of them. With 23 laps the rows start at 1, 11 and
    // 21, and the last is still labelled 21–30.
    for (int32_t first = 1; first <= laps; first += laps_per_row) {
        out += QStringLiteral("<tr><th>%1–%2</th>")
                   .arg(QString::number(first), QString::number(first + laps_per_row - 1));
        for (int32_t lap = first; lap < first + laps_per_row; ++lap) {
            // The last row is padded with empty cells to the full width: after lap 23, seven of
            // them follow. Reading on instead would show laps the racer does not have.
            if (lap > laps) {
                out += "<td></td>";
                continue;
            }
            out += cell(seconds_text(r.lap_ms[lap], ','), lap == r.best_lap_no ? "n best" : "n");
        }
        out += "</tr>\n";
    }
    out += "</tbody>\n</table></div>\n</section>\n";
}

}  // namespace

QByteArray results_page(const protocol::ProtocolInput& input, const RacerNames& names) {
    protocol::ProtocolInput in = input;
    // The loops below use the count as an index limit into the racers, so it is clamped once here,
    // before any section is written. Everything after this must use the copy, not the argument.
    in.racer_count = std::clamp(in.racer_count, 0, engine::racer_slots);
    QString out;
    out +=
        "<!DOCTYPE html>\n<html lang=\"ru\" xmlns=\"http://www.w3.org/1999/xhtml\">\n<head>\n"
        "<meta charset=\"utf-8\"/>\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"/>\n";
    out += "<title>Результаты: " + html(race_title(in)) + "</title>\n";
    out += "<style>" + QString::fromUtf8(style_sheet) + "</style>\n</head>\n<body>\n";
    add_header(out, in);
    add_standings(out, in, names);
    add_interruptions(out, in);
    QString laps_caption = QStringLiteral("Время каждого круга по номеру круга; выше — медленнее.");
    // A cap of 0 means every lap fits the scale, and the caption then says nothing of arrows.
    // Otherwise the limit is given to one decimal with a comma, so 92.5 is printed as "92,5".
    if (const double cap = lap_chart_cap(in); cap > 0) {
        laps_caption += QStringLiteral(
                            " Круги дольше %1 с (втрое дольше медианного круга гонки) стоят у "
                            "верхнего края со стрелкой и своим временем.")
                            .arg(QString::number(cap, 'f', 1).replace('.', ','));
    }
    // Both drawings come from the same clamped copy and share one caption, so they differ only in
    // layout.
    add_chart(out, "Время кругов", lap_time_chart(in, ChartLayout::wide),
              lap_time_chart(in, ChartLayout::narrow), laps_caption);
    add_chart(out, "Ход гонки", race_chart(in, ChartLayout::wide),
              race_chart(in, ChartLayout::narrow),
              QStringLiteral(
                  "Круги каждого гонщика по времени гонки; где линии пересекаются, был обгон."));
    out += "<h2>Круги гонщиков</h2>\n<p>Время кругов в секундах; лучший круг подчёркнут.</p>\n";
    // These sections follow racer numbers, unlike the standings, which follow their own order.
    for (int32_t k = 1; k <= in.racer_count; ++k) add_racer(out, in, k, names);
    out += "</body>\n</html>\n";
    return out.toUtf8();
}

}  // namespace results
