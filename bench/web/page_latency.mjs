// A key to the new laps in a connected browser page, beside key to panel in the same run: runs
// live_page_host, opens its "/" in headless Chromium, and for each of ROUNDS keys takes the moment
// the page's row of racer 1 shows the new laps (the DOM changed) and the next frame after it.
// Usage: node page_latency.mjs BUILD_DIR [ROUNDS]
import { createRequire } from "node:module";
import { spawn } from "node:child_process";
import { createInterface } from "node:readline";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, dirname } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
// puppeteer-core as the browser test installs it (npm ci in tests/e2e/live_view).
const require = createRequire(join(here, "../../tests/e2e/live_view/package.json"));
const puppeteer = require("puppeteer-core");

const [build, roundsText = "300"] = process.argv.slice(2);
const rounds = Number(roundsText);
const host = spawn(join(build, "bench/web/live_page_host"), [], { stdio: ["pipe", "pipe", "inherit"] });
const lines = createInterface({ input: host.stdout });
const waiting = [];
lines.on("line", (line) => waiting.shift()?.(line));
const nextLine = () => new Promise((done) => waiting.push(done));

const url = (await nextLine()).replace(/^url /, "");
const profile = mkdtempSync(join(tmpdir(), "page-latency-"));
const args = ["--disable-gpu", "--no-first-run", "--disable-background-networking",
  "--disable-component-update", "--disable-sync"];
if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || "/usr/bin/chromium", headless: true,
  userDataDir: profile, args,
});
const page = await browser.newPage();
await page.setViewport({ width: 360, height: 740 });
await page.goto(url);
await page.waitForFunction(() => document.body.dataset.connected === "1" &&
  document.querySelector('#racers tr[data-number="1"]'));
await page.click("#order"); // number order: racer 1's row stays first
await page.evaluate(() => {
  window.changes = [];
  new MutationObserver(() => {
    const row = document.querySelector('#racers tr[data-number="1"]');
    const laps = row ? Number(row.children[1].textContent) : -1;
    const last = window.changes[window.changes.length - 1];
    if (last && last.laps === laps) return;
    const change = { laps, dom: performance.timeOrigin + performance.now(), frame: 0 };
    window.changes.push(change);
    requestAnimationFrame(() => { change.frame = performance.timeOrigin + performance.now(); });
  }).observe(document.getElementById("racers"), { childList: true, subtree: true });
});

const panel = [], dom = [], frame = [];
for (let i = 0; i < rounds; ++i) {
  const before = await page.evaluate(() => window.changes.length);
  host.stdin.write("key\n");
  const [, epochUs, panelUs] = (await nextLine()).split(" ").map(Number);
  await page.waitForFunction((n) => window.changes.length > n && window.changes[n].frame > 0,
    { polling: 1, timeout: 5000 }, before);
  const change = await page.evaluate((n) => window.changes[n], before);
  panel.push(panelUs);
  dom.push(change.dom * 1000 - epochUs);
  frame.push(change.frame * 1000 - epochUs);
  await new Promise((done) => setTimeout(done, 20));
}
await browser.close();
host.stdin.write("quit\n");
rmSync(profile, { recursive: true, force: true });

const at = (samples, q) => {
  const sorted = [...samples].sort((a, b) => a - b);
  return sorted[Math.floor(q * (sorted.length - 1))];
};
const show = (name, samples) => console.log(
  `${name.padEnd(24)} median ${(at(samples, 0.5) / 1000).toFixed(2)} ms  p99 ${(at(samples, 0.99) / 1000).toFixed(2)} ms`);
console.log(`${rounds} keys, one page on 127.0.0.1`);
show("key to panel", panel);
show("key to page (DOM)", dom);
show("key to page (next frame)", frame);
