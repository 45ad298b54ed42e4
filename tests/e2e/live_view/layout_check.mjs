// The live page of a finished race of twelve with long names fits a phone: at 390 px nothing runs
// off to the side, names wrap only between words and every number cell stays on one line; the
// finish shows the class's whole time beside "ФИНИШ".
// Usage: node layout_check.mjs LIVE_PAGE_FIXTURE BROWSER PROFILE_DIR
import puppeteer from "puppeteer-core";
import { spawn } from "node:child_process";
import { createInterface } from "node:readline";

const [fixture, browserPath, profile] = process.argv.slice(2);
const fail = (text) => {
  console.error(`FAIL: ${text}`);
  process.exitCode = 1;
};
const server = spawn(fixture, ["full"], { stdio: ["pipe", "pipe", "inherit"] });
const line = await new Promise((done) => createInterface({ input: server.stdout }).once("line", done));
const port = line.replace(/^port /, "");

const args = ["--disable-gpu", "--no-first-run", "--disable-background-networking",
  "--disable-component-update", "--disable-sync"];
if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
const browser = await puppeteer.launch({ executablePath: browserPath, headless: true, userDataDir: profile, args });
try {
  for (const width of [390, 1000]) {
    const page = await browser.newPage();
    await page.setViewport({ width, height: 800 });
    await page.goto(`http://127.0.0.1:${port}/`);
    await page.waitForFunction(() => document.querySelectorAll("#racers tr").length === 12, { timeout: 10000 });
    const seen = await page.evaluate(() => {
      // The lines a piece of text takes: one rectangle per line it stands on.
      const lines = (node, from, to) => {
        const range = document.createRange();
        range.setStart(node, from);
        range.setEnd(node, to);
        return new Set([...range.getClientRects()].map((r) => Math.round(r.top))).size;
      };
      const broken = [];
      for (const td of document.querySelectorAll("#racers td.name")) {
        const text = td.firstChild;
        // A double name may break after its hyphen, as a printed name does.
        for (const match of text.data.matchAll(/[^ -]+/g)) {
          if (lines(text, match.index, match.index + match[0].length) > 1) broken.push(match[0]);
        }
      }
      const wrapped = [];
      for (const td of document.querySelectorAll("#racers td:not(.name)")) {
        const text = td.firstChild;
        if (lines(text, 0, text.data.length) > 1) wrapped.push(text.data);
        // The closed row's tick is the cell's ::after: the cell must hold it beside the place.
        const after = getComputedStyle(td, "::after").content;
        if (after === "none" || after === "normal") continue;
        const style = getComputedStyle(td);
        const probe = document.createElement("span");
        probe.style.font = style.font;
        probe.style.whiteSpace = "pre";
        probe.textContent = text.data + JSON.parse(after);
        document.body.appendChild(probe);
        const needed = probe.getBoundingClientRect().width;
        probe.remove();
        const room = td.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
        if (room + 0.5 < needed) wrapped.push(text.data + JSON.parse(after));
      }
      return {
        scroll: document.documentElement.scrollWidth,
        broken,
        wrapped,
        clock: document.getElementById("clock").textContent,
        finish: !document.getElementById("finish").hidden,
      };
    });
    if (seen.scroll > width) fail(`${width} px: the page is ${seen.scroll} px wide`);
    if (seen.broken.length) fail(`${width} px: names broken inside ${JSON.stringify(seen.broken)}`);
    if (seen.wrapped.length) fail(`${width} px: number cells wrapped ${JSON.stringify(seen.wrapped)}`);
    if (seen.clock !== "05:00" || !seen.finish) fail(`${width} px: the finish shows ${seen.clock}`);
    await page.close();
  }
} finally {
  await browser.close();
  server.stdin.end();
}
