/*
 * Builds the HTML the server sends: the live race table, the index of published results and the
 * error page. The live page is a constant whose script fetches its data over the `/live` socket,
 * while the other two are put together on each call from their arguments. Text from outside is
 * escaped for the place it lands in, `url_segment` for a link's path and `html_escape` for visible
 * text.
 */
#include "web/pages.h"

#include <cstdio>

#include "web/routes.h"

namespace web {

namespace {

// Pasted as it stands into the style element of the live page and the results index, so a change
// here shows on both.
constexpr std::string_view common_style = R"(
*{box-sizing:border-box}
body{margin:0;padding:8px;font-family:sans-serif;background:#fff;color:#000;font-size:18px}
h1{font-size:22px;margin:4px 0}
a{color:#00c}
)";

}  // namespace

// Percent-encodes each byte outside the unreserved ASCII set, so a name stays one path segment:
// "/" becomes "%2F", a space "%20", and the Cyrillic "Я", bytes D0 AF in UTF-8, "%D0%AF".
std::string url_segment(std::string_view name) {
    std::string out;
    for (const char c : name) {
        // Without the cast a byte such as D0 could be a negative char, widen to FFFFFFD0 and be
        // cut to "%FF" by the four-char buffer, which has room for the sign, two digits and the
        // terminator.
        const auto byte = static_cast<unsigned char>(c);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '.' || c == '_' || c == '~') {
            out.push_back(c);
        } else {
            char escape[4];
            std::snprintf(escape, sizeof escape, "%%%02X", byte);
            out += escape;
        }
    }
    return out;
}

// The script redraws the whole table from each state and keeps the last one, so the order button
// can sort again without new data. By place, a racer with place 0 counts as 99 and comes after the
// placed ones, ties going by number. Values are set through `textContent`, so a name holding
// markup shows as plain text.
const std::string& live_page() {
    // Built once, on the first call, and shared by reference afterwards. When the socket closes,
    // the page shows the note and reconnects after 500 ms, then 1000, 2000 and at most 4000; a
    // successful open sets the wait back to 500, and the first state received hides the note.
    static const std::string page = std::string(R"(<!DOCTYPE html>
<html lang="ru"><head><meta charset="utf-8">
<meta name="viewport" content="width=device-width,initial-scale=1">
<title>Табло гонки</title>
<style>)") + std::string(common_style) +
                                    R"(
#race{font-size:18px;font-weight:bold}
#top{display:flex;flex-wrap:wrap;align-items:baseline;gap:4px 16px;margin:4px 0}
#clock{font-size:56px;font-weight:bold;font-variant-numeric:tabular-nums;line-height:1}
#finish{font-size:32px;font-weight:bold;color:#fff;background:#c00;padding:0 8px}
#state{font-size:20px}
#fastest{font-size:20px}
#note{background:#ffd400;color:#000;font-weight:bold;padding:8px;margin:4px 0;border:3px solid #000}
table{border-collapse:collapse;width:100%;font-variant-numeric:tabular-nums}
th{font-size:14px;text-align:right;padding:2px 4px;border-bottom:3px solid #000}
td{font-size:26px;font-weight:bold;text-align:right;padding:4px;border-bottom:1px solid #888}
td.name,th.name{text-align:left;font-size:18px;overflow-wrap:normal;word-break:normal;hyphens:none}
td:not(.name),th:not(.name){white-space:nowrap}
td.num{font-size:30px}
td.place{font-size:30px}
tr.closed td{background:#e6e6e6}
tr.closed td.place::after{content:" ✓"}
#order{font-size:18px;padding:8px 12px;margin:8px 0;border:2px solid #000;background:#fff;color:#000}
@media (max-width:420px){body{padding:4px}td{font-size:18px;padding:4px 3px}td.num,td.place{font-size:20px}
td.name{font-size:15px}#clock{font-size:48px}th{font-size:11px;padding:2px 3px}}
</style></head>
<body>
<div id="note" hidden>Нет связи с табло. Переподключение…</div>
<div id="race"></div>
<div id="top"><span id="clock">00:00</span><span id="finish" hidden>ФИНИШ</span>
<span id="state"></span></div>
<div id="fastest"></div>
<table><thead><tr><th>№</th><th class="name" id="name-head">Имя</th><th>Круги</th>
<th>Последний</th><th>Лучший</th><th>Место</th></tr></thead><tbody id="racers"></tbody></table>
<button id="order" type="button">По номерам</button>
<p><a href="/results">Результаты и итоги дня</a></p>
<script>
"use strict";
const states={idle:"Нет гонки",armed:"Гонка готова к старту",running:"Гонка идёт",
  stopped:"Гонка остановлена",finished:"Финиш",confirmed:"Результаты подтверждены"};
let last=null,byPlace=true,retry=500;
const $=id=>document.getElementById(id);
function cell(row,text,cls){const td=document.createElement("td");td.textContent=text;
  if(cls)td.className=cls;row.appendChild(td);}
function render(s){
  $("race").textContent=[s["class"],s.heat,s.group].filter(t=>t).join(" · ");
  $("clock").textContent=s.clock;$("finish").hidden=!s.finished;
  $("state").textContent=states[s.state]||"";
  $("fastest").textContent=s.fastest>0?"Быстрейший: "+s.fastest:"";
  const named=s.racers.some(r=>r.name);$("name-head").hidden=!named;
  const live=s.state!=="idle"&&s.state!=="armed";
  const list=s.racers.slice();
  if(byPlace)list.sort((a,b)=>(a.place||99)-(b.place||99)||a.number-b.number);
  const body=document.createDocumentFragment();
  for(const r of list){const row=document.createElement("tr");row.dataset.number=r.number;
    if(live&&r.closed)row.className="closed";
    cell(row,String(r.number),"num");if(named)cell(row,r.name,"name");
    cell(row,String(r.laps));cell(row,r.last_lap);cell(row,r.best_lap);
    cell(row,r.place>0?String(r.place):"–","place");body.appendChild(row);}
  $("racers").replaceChildren(body);
}
$("order").onclick=()=>{byPlace=!byPlace;
  $("order").textContent=byPlace?"По номерам":"По местам";if(last)render(last);};
function connect(){
  const ws=new WebSocket((location.protocol==="https:"?"wss://":"ws://")+location.host+"/live");
  ws.onopen=()=>{retry=500;};
  ws.onmessage=e=>{try{last=JSON.parse(e.data);}catch(_){return;}
    $("note").hidden=true;document.body.dataset.connected="1";render(last);};
  ws.onclose=()=>{$("note").hidden=false;document.body.dataset.connected="0";
    setTimeout(connect,retry);retry=Math.min(retry*2,4000);};
}
connect();
</script></body></html>
)";
    return page;
}

// Splits the names into two lists by the kind of sheet, each keeping the order of `names`.
std::string results_index_page(const std::vector<std::string>& names) {
    std::string standings, pages;
    for (const std::string& name : names) {
        std::string& list = is_standings_sheet_name(name) ? standings : pages;
        // The name is written twice with different escaping: percent-encoded in the link,
        // HTML-escaped in the text the reader sees.
        list += "<li><a href=\"/results/" + url_segment(name) + "\">" + html_escape(name) +
                "</a></li>\n";
    }
    // Puts `items` in as ready HTML, so they must be escaped beforehand, as the loop above does.
    // An empty list gives a short line of text instead of an empty `ul`.
    const auto section = [](std::string_view title, const std::string& items) {
        return "<h1>" + std::string(title) + "</h1>\n" +
               (items.empty() ? std::string("<p>Пока нет.</p>\n") : "<ul>\n" + items + "</ul>\n");
    };
    return std::string(R"(<!DOCTYPE html>
<html lang="ru"><head><meta charset="utf-8">
<meta name="viewport" content="width=device-width,initial-scale=1">
<title>Результаты</title><style>)") +
           std::string(common_style) + "li{margin:10px 0}</style></head><body>\n" +
           section("Итоги дня", standings) + section("Результаты заездов", pages) +
           "<p><a href=\"/\">Табло гонки</a></p>\n</body></html>\n";
}

std::string error_page(int status, std::string_view reason) {
    // With 404 and "Не найдено" the title is "404" and the heading "404 Не найдено". The page
    // carries no style or script of its own.
    return "<!DOCTYPE html><html lang=\"ru\"><head><meta charset=\"utf-8\"><title>" +
           std::to_string(status) + "</title></head><body><h1>" + std::to_string(status) + " " +
           html_escape(reason) + "</h1></body></html>\n";
}

}  // namespace web
