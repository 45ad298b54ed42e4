// The live view in a real browser, beside the real program: opens "/", starts the armed race on
// the board, presses F-keys and waits for the page's digits to follow, closes and confirms the
// race, switches the view off and on from the board's menu and waits for the page to reconnect.
// Prints the page's final rows as "number laps place" lines for the script to hold against the
// protocol.
// Usage: node live_view_check.mjs URL BOARD_WINDOW BROWSER PROFILE_DIR
import puppeteer from "puppeteer-core";
import { execFileSync } from "node:child_process";

const [url, board, browserPath, profile] = process.argv.slice(2);
const xdotool = (...args) => execFileSync("xdotool", args.map(String));
const clickBoard = (x, y, button = 1) =>
  xdotool("mousemove", "--window", board, x, y, "click", button);
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
const fail = (text) => {
  console.error(`FAIL: ${text}`);
  process.exit(1);
};

const args = ["--disable-gpu", "--no-first-run", "--disable-background-networking",
  "--disable-component-update", "--disable-sync"];
if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
const browser = await puppeteer.launch({
  executablePath: browserPath, headless: true, userDataDir: profile, args,
});
try {
  const page = await browser.newPage();
  // A phone's width.
  await page.setViewport({ width: 360, height: 740 });
  await page.goto(url);
  const until = async (what, test, arg, timeout = 5000) => {
    try {
      await page.waitForFunction(test, { timeout, polling: 10 }, arg);
    } catch {
      fail(`${what} within ${timeout} ms; page says: ${await page.evaluate(() => document.body.innerText)}`);
    }
  };
  const stateIs = (text) => until(`state "${text}"`,
    (t) => document.getElementById("state").textContent === t, text);
  const rows = () => page.evaluate(() => [...document.querySelectorAll("#racers tr")].map(
    (tr) => [...tr.children].map((td) => td.textContent)));
  const lapsOf = (n) => page.evaluate((k) => {
    const row = document.querySelector(`#racers tr[data-number="${k}"]`);
    return row ? Number(row.children[1].textContent) : -1;
  }, n);

  await until("connected", () => document.body.dataset.connected === "1");
  await stateIs("Гонка готова к старту");
  if ((await rows()).length !== 5) fail(`${(await rows()).length} rows for five boats`);

  clickBoard(490, 264); // "СТАРТ!"
  await stateIs("Гонка идёт");
  // Past the shortest lap (2 s of race time, 33 ms here) before the first crossing.
  await sleep(300);
  // Boats 1 to 4 at their own paces; boat 5 never crosses. Each key's lap reaches the page.
  for (let i = 1; i <= 12; ++i) {
    const boats = [1];
    if (i % 4 !== 0) boats.push(2);
    if (i % 3 !== 0) boats.push(3);
    if (i % 2 === 0) boats.push(4);
    for (const boat of boats) {
      const before = await lapsOf(boat);
      xdotool("key", `F${boat}`);
      await until(`boat ${boat}'s lap ${before + 1} on the page`,
        ([k, laps]) => {
          const row = document.querySelector(`#racers tr[data-number="${k}"]`);
          return row && Number(row.children[1].textContent) === laps;
        }, [boat, before + 1], 2000);
    }
    await sleep(150);
  }
  await until("the finish", () => !document.getElementById("finish").hidden, null, 15000);
  await stateIs("Финиш");
  for (const boat of [2, 1, 3]) {
    xdotool("key", `F${boat}`);
    await until(`boat ${boat} closed`, (k) =>
      document.querySelector(`#racers tr[data-number="${k}"]`).className === "closed", boat, 2000);
  }
  clickBoard(454, 236); // "Подтвердить"
  await stateIs("Результаты подтверждены");
  const confirmed = await rows();
  // Sorted by place, then the switch to number order.
  const placeOf = (r) => Number(r[r.length - 1]) || 0;
  const places = confirmed.map((r) => placeOf(r) || 99);
  if (places.some((p, i) => i > 0 && p < places[i - 1])) fail(`not in place order: ${places}`);
  await page.click("#order");
  const numbers = (await rows()).map((r) => Number(r[0]));
  if (numbers.join() !== "1,2,3,4,5") fail(`not in number order: ${numbers}`);

  // The day's results as the phones see them: the race's page is listed and served.
  const origin = new URL(url).origin;
  const index = await (await fetch(`${origin}/results`)).text();
  const link = index.match(/href="(\/results\/[^"]+\.html)"/);
  if (!link) fail(`no results page listed: ${index}`);
  const served = await fetch(origin + link[1]);
  if (served.status !== 200) fail(`results page answered ${served.status}`);

  // The view switched off from the board's menu: the page says it is reconnecting.
  // The program's visible windows: the board, and the menu once it is open. Keys sent before the
  // menu is shown would go to the board, so they wait for it.
  const programWindows = () => {
    try {
      return String(xdotool("search", "--onlyvisible", "--class", "ecoboard")).trim().split("\n").length;
    } catch {
      return 0;
    }
  };
  const windowsBecome = async (what, test) => {
    for (let i = 0; i < 100; ++i) {
      if (test(programWindows())) return;
      await sleep(100);
    }
    fail(`the board's menu ${what}`);
  };
  const toggleView = async () => {
    const before = programWindows();
    clickBoard(2, 2, 3);
    await windowsBecome("did not open", (n) => n > before);
    await sleep(100);
    // The race day's two items come first in the board's menu, then the view's switch.
    xdotool("key", "Down", "Down", "Down", "Return");
  };
  await toggleView();
  await until("the reconnecting note", () => !document.getElementById("note").hidden);
  await sleep(1000);
  await toggleView();
  await until("reconnected", () => document.getElementById("note").hidden, null, 15000);
  await stateIs("Результаты подтверждены");
  const again = (await rows()).map((r) => r.join("|")).sort().join("\n");
  if (again !== confirmed.map((r) => r.join("|")).sort().join("\n")) fail("rows changed after the reconnect");

  for (const r of confirmed) console.log(`${r[0]} ${r[1]} ${placeOf(r)}`);
} finally {
  await browser.close();
}
