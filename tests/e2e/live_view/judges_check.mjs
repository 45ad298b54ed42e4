// Three judges' pages in a real browser beside the real program: they tap for boats 1 and 2 of
// a running race a little apart, one misses a crossing, one taps twice, one is cut off the
// network while it taps and then reloaded. Waits until every tap is answered, then leaves the
// race to the script. Prints "boat seq" lines of the taps made, for the log.
// Usage: node judges_check.mjs BOARD_WINDOW BROWSER PROFILE_DIR URL1 URL2 URL3
import puppeteer from "puppeteer-core";
import { execFileSync } from "node:child_process";

const [board, browserPath, profile, ...urls] = process.argv.slice(2);
const xdotool = (...args) => execFileSync("xdotool", args.map(String));
const clickBoard = (x, y) => xdotool("mousemove", "--window", board, x, y, "click", 1);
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
  dumpio: process.env.JUDGES_DUMPIO === "1",
});
try {
  const pages = [];
  for (const url of urls) {
    const page = await browser.newPage();
    const which = urls.indexOf(url) + 1;
    page.on("error", (e) => process.stderr.write(`judges: page ${which} crashed: ${e}\n`));
    page.on("close", () => process.stderr.write(`judges: page ${which} closed\n`));
    await page.setViewport({ width: 360, height: 740 });
    await page.goto(url);
    pages.push(page);
  }
  const until = async (page, what, test, arg, timeout = 10000) => {
    try {
      await page.waitForFunction(test, { timeout, polling: 20 }, arg);
    } catch {
      fail(`${what} within ${timeout} ms; page says: ${await page.evaluate(() => document.body.innerText)}`);
    }
  };
  const synced = (page, what) => until(page, `${what} synced`, () => document.body.dataset.synced === "1");
  const step = (text) => process.stderr.write(`judges: ${text}\n`);
  step("pages open");
  for (const [i, page] of pages.entries()) await synced(page, `page ${i + 1}`);
  step("pages synced");
  for (const [i, page] of pages.entries()) {
    await until(page, `page ${i + 1}'s buttons`, () => document.querySelectorAll("button.boat").length > 0);
  }
  await until(pages[0], "the armed race", () => document.getElementById("state").textContent === "ожидание старта");

  step("race armed");
  clickBoard(490, 264); // "СТАРТ!"
  await until(pages[0], "the running race", () => document.getElementById("state").textContent === "идёт");
  // Past the shortest lap (2 s) before the first crossing.
  await sleep(2600);
  // A page in the background takes no click: each judge's page is brought up to be tapped.
  const tap = async (page, boat) => {
    await page.bringToFront();
    await page.click(`button[data-boat="${boat}"]`);
  };
  const [one, two, three] = pages;
  for (let round = 1; round <= 6; ++round) {
    step(`round ${round}`);
    const cut = round >= 2 && round <= 4; // judge 3's page off the network
    if (round === 2) await three.setOfflineMode(true);
    // Cut off, judge 3 sees boat 2 first: his queued taps move crossings counted meanwhile to
    // their earlier moments, and the third one, no other judge saw, falls between two laps.
    if (cut) {
      await tap(three, 2);
      await sleep(60);
    }
    await tap(one, 1);
    if (round !== 3) await tap(one, 2);
    await sleep(80);
    if (round !== 3) await tap(two, 1); // judge 2 misses boat 1's third crossing
    if (round === 4) {
      await sleep(150);
      await tap(two, 1); // and taps its fourth twice
    }
    if (round === 5) await tap(two, 2);
    if (!cut) await tap(three, 2);
    xdotool("key", "F3"); // boat 3: the keys alone
    if (round === 4) {
      const waiting = await three.evaluate(() => document.querySelector('button[data-boat="2"]').dataset.waiting);
      if (waiting !== "3") fail(`judge 3's page keeps ${waiting} taps, not 3`);
      // Back on the network, and reloaded before its queue went out: the taps survive in it.
      await three.setOfflineMode(false);
      await three.reload();
    }
    await sleep(2900);
  }
  // Every tap answered on every page.
  for (const [i, page] of pages.entries()) {
    await synced(page, `page ${i + 1}`);
    await until(page, `page ${i + 1}'s taps answered`, () =>
      [...document.querySelectorAll("button.boat")].every((b) => b.dataset.waiting === "0"), null, 20000);
    const told = await page.evaluate(() => document.getElementById("told").textContent);
    if (told) fail(`page ${i + 1} was refused: ${told}`);
  }
  console.log("taps answered");
} finally {
  await browser.close();
}
