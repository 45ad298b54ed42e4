/*
 * Holds a judge's whole page, markup, style and script, as one constant string. The script opens a
 * WebSocket at its own path plus /socket, draws a button for each boat in hello and redraws the
 * lap counts on each state. A press joins a queue kept in localStorage, goes out once the server
 * has said synced, and leaves the queue when an answer with its seq arrives. Pings are answered at
 * once with the page's clock, from which the server works out the offset that synced waits for. A
 * lost connection is tried again until revoked or taken_over ends the page.
 */
#include "web/pages.h"

namespace web {

// A button shows the laps of the last state, plus taps taken since, plus taps still queued. With 4
// laps, 1 taken and 2 queued it shows 7; a state that brings 5 laps empties taken, and 5 + 0 + 2
// is 7 again. A refusal drops its tap from the queue, so the number falls by one. Each tap keeps
// its seq and its first time however often it is sent, because the server knows a repeat by seq
// alone: a number used twice would lose the second tap. Hence tap() saves the raised seq and the
// queue before it sends.
const std::string& judge_page() {
    // Built on the first call and kept until the program ends. The raw literal stops at the first
    // closing parenthesis directly followed by a double quote, so the page's text must not contain
    // that pair. Field names are shared with judge_messages.cpp: a pong with other than its three
    // fields, or a tap with other than its four, is invalid and gets the page dropped. A press
    // counts on pointerdown; click counts only with detail 0, as from a keyboard, so one touch is
    // not counted twice. When ten taps went out together, an eleventh tried 200 ms later waits
    // 1000 - 200 + 50 = 850 ms.
    static const std::string page = R"(<!DOCTYPE html>
<html lang="ru"><head><meta charset="utf-8">
<meta name="viewport" content="width=device-width,initial-scale=1,user-scalable=no">
<meta name="referrer" content="no-referrer">
<title>Судья</title>
<style>
*{box-sizing:border-box}
html,body{margin:0;height:100%}
body{padding:6px;font-family:sans-serif;background:#fff;color:#000;font-size:18px;
  touch-action:manipulation;-webkit-user-select:none;user-select:none}
#head{display:flex;flex-wrap:wrap;align-items:baseline;gap:2px 12px;margin:0 0 6px}
#title{font-size:20px;font-weight:bold}
#race{font-size:15px}
#clock{font-size:40px;font-weight:bold;font-variant-numeric:tabular-nums;line-height:1}
#state{font-size:20px;font-weight:bold}
#link{background:#ffd400;border:3px solid #000;font-weight:bold;padding:6px;margin:0 0 6px}
#link.gone{background:#c00;color:#fff}
#told{background:#fdd;border:3px solid #c00;color:#900;font-weight:bold;padding:6px;margin:0 0 6px}
#boats{display:grid;grid-template-columns:1fr 1fr;gap:10px}
#boats.one{grid-template-columns:1fr}
button.boat{display:flex;flex-direction:column;align-items:center;justify-content:center;
  min-height:max(150px,27vh);padding:8px 4px;border:4px solid #000;border-radius:14px;background:#e8f0ff;
  color:#000;font:inherit;touch-action:manipulation}
button.boat:active{background:#b8ceff}
button.boat.closed{background:#ddd}
button.boat.refused{border-color:#c00;background:#fdd}
.num{font-size:72px;font-weight:bold;line-height:1}
.name{font-size:17px;margin-top:4px;overflow-wrap:anywhere}
.count{font-size:18px;margin-top:6px}
.laps{font-size:26px;font-weight:bold;font-variant-numeric:tabular-nums}
.wait{font-size:16px;color:#a60}
.mark{font-size:15px;color:#555}
</style></head>
<body>
<div id="link" hidden>нет связи</div>
<div id="told" hidden></div>
<div id="head"><span id="title">Судья</span><span id="clock">00:00</span>
<span id="state"></span><span id="race"></span></div>
<div id="boats"></div>
<script>
"use strict";
const $=id=>document.getElementById(id);
const states={idle:"нет гонки",armed:"ожидание старта",running:"идёт",stopped:"остановлен",
  finished:"финиш",confirmed:"финиш, итоги подтверждены"};
// The page's own clock: it goes on from the same base across a reload.
const now=()=>Math.round(performance.timeOrigin+performance.now());
const place="judge:"+location.pathname;
let store={seq:0,taps:[]};
try{const kept=JSON.parse(localStorage.getItem(place)||"null");
  if(kept&&Array.isArray(kept.taps)&&Number.isSafeInteger(kept.seq))store=kept;}catch(_){}
// A page that lost its storage starts far past any number it could have used before.
if(store.seq<=0)store.seq=Date.now();
// What went out before the reload and was never answered goes again.
for(const t of store.taps)t.sent=false;
function save(){try{localStorage.setItem(place,JSON.stringify(store));}catch(_){}}
let ws=null,synced=false,ended=false,retry=500,boats=[],race=null,sentAt=[],flushing=null,lock=null;
// Taps the program took, kept on the button until the next state counts them.
let taken={};
function lapsOf(boat){const r=race&&race.racers.find(x=>x.number===boat);return r?r:null;}
function render(){
  const list=$("boats");list.className=boats.length<2?"one":"";
  for(const b of boats){
    let el=list.querySelector('button[data-boat="'+b.boat+'"]');
    if(!el){el=document.createElement("button");el.type="button";el.className="boat";
      el.dataset.boat=String(b.boat);
      const part=(cls,into)=>{const sp=document.createElement("span");sp.className=cls;
        (into||el).appendChild(sp);return sp;};
      part("num");part("name");part("laps",part("count")).before("круги: ");part("wait");part("mark");
      el.querySelector(".num").textContent=String(b.boat);
      el.addEventListener("pointerdown",e=>{e.preventDefault();tap(b.boat);});
      el.addEventListener("click",e=>{if(e.detail===0)tap(b.boat);});
      list.appendChild(el);}
    el.querySelector(".name").textContent=b.name||"";
    const r=lapsOf(b.boat);
    const waiting=store.taps.filter(t=>t.boat===b.boat).length;
    const counted=(r?r.laps:0)+(taken[b.boat]||0);
    el.querySelector(".laps").textContent=String(counted+waiting);
    el.querySelector(".wait").textContent=waiting>0?"ждёт: "+waiting:"";
    el.dataset.waiting=String(waiting);
    const live=race&&race.state!=="idle"&&race.state!=="armed";
    el.classList.toggle("closed",!!(live&&r&&r.closed));
    el.querySelector(".mark").textContent=live&&r&&r.closed?"финишировал":"";}
  for(const el of [...list.children]){
    if(!boats.some(b=>String(b.boat)===el.dataset.boat))el.remove();}
}
function showRace(s){race=s;taken={};
  $("clock").textContent=s.clock;$("state").textContent=states[s.state]||"";
  $("race").textContent=[s["class"],s.heat,s.group].filter(t=>t).join(" · ");
  keepAwake(s.state==="running");render();}
function tell(text){const t=$("told");t.textContent=text;t.hidden=!text;}
function tap(boat){
  if(ended)return;
  if(navigator.vibrate)navigator.vibrate(30);
  store.seq+=1;store.taps.push({seq:store.seq,boat:boat,t:now(),sent:false});save();
  render();flush();}
// At most ten taps a second go out, half what the server takes, so a queue sent after a lost
// connection never looks like a flood to it however the network bunches them.
function flush(){
  if(!ws||ws.readyState!==1||!synced||flushing)return;
  for(const t of store.taps){
    if(t.sent)continue;
    const at=performance.now();sentAt=sentAt.filter(x=>at-x<1000);
    if(sentAt.length>=10){flushing=setTimeout(()=>{flushing=null;flush();},1000-(at-sentAt[0])+50);
      return;}
    sentAt.push(at);t.sent=true;
    ws.send(JSON.stringify({type:"tap",seq:t.seq,boat:t.boat,t:t.t}));}
}
function answered(m){
  const i=store.taps.findIndex(t=>t.seq===m.seq);if(i<0)return;
  const t=store.taps[i];store.taps.splice(i,1);save();
  if(m.taken){taken[t.boat]=(taken[t.boat]||0)+1;}
  else{tell("Лодка "+t.boat+": нажатие не засчитано — "+(m.reason||"отказ"));
    const el=document.querySelector('button[data-boat="'+t.boat+'"]');
    if(el){el.classList.add("refused");setTimeout(()=>el.classList.remove("refused"),1500);}}
  render();}
function end(text){ended=true;$("link").textContent=text;$("link").className="gone";
  $("link").hidden=false;keepAwake(false);if(ws)ws.close();}
// The screen kept on while the race runs, where the browser grants it: one request at a time,
// the last wish seen to once it is done.
let want=false,locking=false;
async function keepAwake(on){
  want=on;if(locking)return;locking=true;
  try{for(;;){
    if(want&&!lock&&navigator.wakeLock&&document.visibilityState==="visible"){
      lock=await navigator.wakeLock.request("screen");lock.addEventListener("release",()=>{lock=null;});}
    else if(!want&&lock){const l=lock;lock=null;await l.release();}
    else break;}}catch(_){}
  locking=false;}
document.addEventListener("visibilitychange",()=>{if(race)keepAwake(race.state==="running");});
function connect(){
  if(ended)return;
  const socket=new WebSocket((location.protocol==="https:"?"wss://":"ws://")+location.host+
    location.pathname.replace(/\/$/,"")+"/socket");
  ws=socket;synced=false;
  socket.onopen=()=>{$("link").hidden=true;document.body.dataset.connected="1";};
  socket.onmessage=e=>{let m;try{m=JSON.parse(e.data);}catch(_){return;}
    switch(m.type){
      case "ping":socket.send(JSON.stringify({type:"pong",id:m.id,t:now()}));break;
      // Only a connection that came as far as its clock counts as good for the backoff.
      case "synced":synced=true;retry=500;document.body.dataset.synced="1";flush();break;
      case "hello":boats=m.boats;$("title").textContent=m.title;document.title=m.title;render();break;
      case "state":showRace(m.state);break;
      case "answer":answered(m);break;
      case "later":{const t=store.taps.find(x=>x.seq===m.seq);if(t){t.sent=false;save();}
        setTimeout(flush,300);break;}
      case "revoked":end("ссылка отозвана");break;
      case "taken_over":end("открыта на другом устройстве");break;}};
  socket.onclose=()=>{if(ws===socket)ws=null;synced=false;document.body.dataset.connected="0";
    document.body.dataset.synced="0";
    // What went out and was never answered goes again; the server keeps the first of each.
    for(const t of store.taps)t.sent=false;
    if(ended)return;$("link").textContent="нет связи";$("link").className="";$("link").hidden=false;
    setTimeout(connect,retry);retry=Math.min(retry*2,8000);};
}
render();connect();
</script></body></html>
)";
    // The same text serves every judge: title and boats come in hello, and the socket's address is
    // made from the page's own path. Reconnecting waits 500, 1000, 2000, 4000 and then 8000 ms
    // each time, and synced, not a mere open, sets it back to 500. In keepAwake the wish is read
    // anew after each await, so a race that stops while the screen lock is still being requested
    // has the lock released on the next round. Browsers drop that lock when the page is hidden,
    // which is why visibilitychange asks for it again while the race runs.
    return page;
}

}  // namespace web
