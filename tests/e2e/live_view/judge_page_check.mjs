// A judge's page on a 360 px phone against judge_page_fixture: big buttons, a tap shown waiting
// then counted, a refusal's reason shown, taps made while the server was gone sent when it is
// back, an unanswered tap kept across a reload, the take-over and the revocation said.
// Usage: node judge_page_check.mjs JUDGE_PAGE_FIXTURE BROWSER PROFILE_DIR [SCREENSHOT.png]
import puppeteer from "puppeteer-core";
import { spawn } from "node:child_process";
import { createInterface } from "node:readline";

const [fixture, browserPath, profile, shot] = process.argv.slice(2);
let failed = false;
const fail = (text) => {
  console.error(`FAIL: ${text}`);
  failed = true;
  process.exitCode = 1;
};

const server = spawn(fixture, [], { stdio: ["pipe", "pipe", "inherit"] });
const lines = [];
let waiter = null;
createInterface({ input: server.stdout }).on("line", (line) => {
  lines.push(line);
  if (waiter) waiter();
});
let cursor = 0;
// The next line from the fixture that matches, those before it passed over.
async function expectLine(pattern, timeout = 10000) {
  const deadline = Date.now() + timeout;
  for (;;) {
    while (cursor < lines.length) {
      const match = lines[cursor++].match(pattern);
      if (match) return match;
    }
    const left = deadline - Date.now();
    if (left <= 0) throw new Error(`no line ${pattern} from the fixture; had ${JSON.stringify(lines)}`);
    await new Promise((done) => {
      const timer = setTimeout(done, left);
      waiter = () => { clearTimeout(timer); done(); };
    });
    waiter = null;
  }
}
const tell = (command) => server.stdin.write(command + "\n");
const port = (await expectLine(/^port (\d+)$/))[1];
const token = (await expectLine(/^token ([0-9a-f]{32})$/))[1];
const url = `http://127.0.0.1:${port}/judge/${token}`;

const args = ["--disable-gpu", "--no-first-run", "--disable-background-networking",
  "--disable-component-update", "--disable-sync"];
if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
const browser = await puppeteer.launch({ executablePath: browserPath, headless: true, userDataDir: profile, args });

const button = (boat) => `button[data-boat="${boat}"]`;
async function boatShows(page, boat, laps, waiting) {
  await page.waitForFunction((sel, laps, waiting) => {
    const el = document.querySelector(sel);
    return el && el.querySelector(".laps").textContent === laps &&
      el.querySelector(".wait").textContent === waiting;
  }, { timeout: 10000 }, button(boat), laps, waiting).catch(async () => {
    const seen = await page.$eval(button(boat), (el) => el.innerText).catch(() => "none");
    throw new Error(`boat ${boat}: wanted ${laps} laps, "${waiting}"; shows ${JSON.stringify(seen)}`);
  });
}
const synced = (page) => page.waitForFunction(() => document.body.dataset.synced === "1", { timeout: 15000 });

let page = null;
try {
  page = await browser.newPage();
  await page.setViewport({ width: 360, height: 740, isMobile: true, hasTouch: false });
  // A phone's screen lock and vibration, counted.
  await page.evaluateOnNewDocument(() => {
    window.seen = { locks: 0, released: 0, vibrated: 0 };
    Object.defineProperty(navigator, "wakeLock", { value: { request: async (type) => {
      if (type === "screen") window.seen.locks += 1;
      return { addEventListener() {}, release: async () => { window.seen.released += 1; } };
    } } });
    Object.defineProperty(navigator, "vibrate", { value: () => { window.seen.vibrated += 1; return true; } });
  });
  await page.goto(url);
  await synced(page);
  await expectLine(/^connected$/);

  // Laid out for a thumb: two columns of big buttons, nothing running off the side, the name
  // under its number, and the link's secret nowhere in what the page holds.
  const layout = await page.evaluate((token) => ({
    boats: [...document.querySelectorAll("button.boat")].map((b) => ({
      boat: b.dataset.boat, name: b.querySelector(".name").textContent,
      width: b.getBoundingClientRect().width, height: b.getBoundingClientRect().height,
      number: parseFloat(getComputedStyle(b.querySelector(".num")).fontSize) })),
    scroll: document.documentElement.scrollWidth,
    token: document.documentElement.outerHTML.includes(token),
    state: document.getElementById("state").textContent,
    clock: document.getElementById("clock").textContent,
    title: document.getElementById("title").textContent,
  }), token);
  if (JSON.stringify(layout.boats.map((b) => [b.boat, b.name])) !== JSON.stringify([["3", "Иванов Иван"], ["5", ""]]))
    fail(`buttons ${JSON.stringify(layout.boats)}`);
  for (const b of layout.boats) {
    if (b.width < 150 || b.height < 140 || b.number < 48) fail(`boat ${b.boat} too small: ${JSON.stringify(b)}`);
  }
  if (layout.scroll > 360) fail(`the page is ${layout.scroll} px wide`);
  if (layout.token) fail("the page holds its token");
  if (layout.state !== "идёт" || layout.clock !== "01:02" || layout.title !== "Судья 1")
    fail(`race shown as ${JSON.stringify(layout)}`);
  await boatShows(page, 3, "4", "");

  // A tap: counted at once on the page, waiting until the program takes it.
  await page.click(button(3));
  const first = (await expectLine(/^report 3 (\d+)$/))[1];
  await boatShows(page, 3, "5", "ждёт: 1");
  if (shot) await page.screenshot({ path: shot });
  tell(`answer ${first}`);
  await boatShows(page, 3, "5", "");
  tell("laps running 5 2 0");
  await boatShows(page, 3, "5", "");

  // A refusal: the reason shown, the tap counted nowhere.
  await page.click(button(5));
  const refused = (await expectLine(/^report 5 (\d+)$/))[1];
  tell(`refuse ${refused} лодка закрыта`);
  await page.waitForFunction(() => document.getElementById("told").textContent.includes("лодка закрыта"),
    { timeout: 10000 });
  await boatShows(page, 5, "2", "");

  // The server gone: "нет связи", taps kept, sent in order once it is back and synced.
  tell("stop");
  await expectLine(/^stopped$/);
  await page.waitForFunction(() => !document.getElementById("link").hidden &&
    document.getElementById("link").textContent === "нет связи", { timeout: 10000 });
  // More taps than the server takes from a page in a second: the page paces its queue.
  const offline = 30;
  for (let i = 0; i < offline; ++i) await page.click(button(3));
  await boatShows(page, 3, String(5 + offline), `ждёт: ${offline}`);
  tell("start");
  const sent = [];
  for (let i = 0; i < offline; ++i) sent.push(Number((await expectLine(/^report 3 (\d+)$/, 20000))[1]));
  if (sent[0] <= Number(refused) || sent.some((seq, i) => seq !== sent[0] + i))
    fail(`offline taps numbered ${sent} after ${refused}`);
  if (lines.some((line) => line.startsWith("refused"))) fail(`the server refused the page: ${lines}`);
  await page.waitForFunction(() => document.getElementById("link").hidden, { timeout: 10000 });
  for (const seq of sent) tell(`answer ${seq}`);
  tell(`laps running ${5 + offline} 2 0`);
  await boatShows(page, 3, String(5 + offline), "");

  // An unanswered tap survives a reload, and the numbers go on past it.
  await page.click(button(3));
  const kept = Number((await expectLine(/^report 3 (\d+)$/))[1]);
  await page.reload();
  await synced(page);
  await boatShows(page, 3, String(6 + offline), "ждёт: 1");
  await page.click(button(3));
  const next = Number((await expectLine(/^report 3 (\d+)$/))[1]);
  if (next !== kept + 1) fail(`after the reload the tap is ${next}, the kept one ${kept}`);
  tell(`answer ${kept}`);
  tell(`answer ${next}`);
  tell(`laps running ${7 + offline} 2 0`);
  await boatShows(page, 3, String(7 + offline), "");

  // The screen kept on while the race runs, let go once it stops; every tap felt.
  tell(`laps stopped ${7 + offline} 2 1`);
  await page.waitForFunction(() => document.getElementById("state").textContent === "остановлен" &&
    window.seen.released === 1, { timeout: 10000 }).catch(() => {});
  const felt = await page.evaluate(() => window.seen);
  if (felt.locks !== 1 || felt.released !== 1) fail(`screen lock ${JSON.stringify(felt)}`);
  if (felt.vibrated !== 1) fail(`vibrated ${felt.vibrated} times for the tap since the reload`);
  const closed = await page.$eval(button(5), (el) => el.classList.contains("closed") && el.innerText.includes("финишировал"));
  if (!closed) fail("the closed boat is not shown closed");

  // A second device on the same link takes it over; the first says so and stays away.
  const other = await browser.newPage();
  await other.setViewport({ width: 360, height: 740, isMobile: true });
  await other.goto(url);
  await synced(other);
  await expectLine(/^taken_over$/);
  await page.waitForFunction(() => document.getElementById("link").textContent === "открыта на другом устройстве" &&
    !document.getElementById("link").hidden, { timeout: 10000 });

  // Revoked: the page says so and stops reconnecting.
  tell("revoke");
  await other.waitForFunction(() => document.getElementById("link").textContent === "ссылка отозвана",
    { timeout: 10000 });
  const response = await (await browser.newPage()).goto(url);
  if (response.status() !== 404) fail(`a revoked link answers ${response.status()}`);
} catch (error) {
  fail(error.message);
  if (page) {
    const seen = await page.evaluate(() => JSON.stringify({ data: { ...document.body.dataset },
      link: document.getElementById("link").textContent, store: localStorage.getItem("judge:" + location.pathname),
      text: document.body.innerText })).catch((e) => String(e));
    console.error(`the page: ${seen}`);
  }
} finally {
  await browser.close();
  server.stdin.end();
}
if (!failed) console.log("judge page checks passed");
