// Names and race texts reach the live page as text, never as markup: the page of a server whose
// state holds markup shows it character for character and makes no element or script of it.
// Usage: node names_check.mjs LIVE_PAGE_FIXTURE BROWSER PROFILE_DIR
import puppeteer from "puppeteer-core";
import { spawn } from "node:child_process";
import { createInterface } from "node:readline";

const [fixture, browserPath, profile] = process.argv.slice(2);
const fail = (text) => {
  console.error(`FAIL: ${text}`);
  process.exitCode = 1;
};
const server = spawn(fixture, [], { stdio: ["pipe", "pipe", "inherit"] });
const line = await new Promise((done) => createInterface({ input: server.stdout }).once("line", done));
const port = line.replace(/^port /, "");

const args = ["--disable-gpu", "--no-first-run", "--disable-background-networking",
  "--disable-component-update", "--disable-sync"];
if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
const browser = await puppeteer.launch({ executablePath: browserPath, headless: true, userDataDir: profile, args });
try {
  const page = await browser.newPage();
  await page.goto(`http://127.0.0.1:${port}/`);
  await page.waitForFunction(() => document.querySelectorAll("#racers tr").length === 2, { timeout: 10000 });
  const seen = await page.evaluate(() => ({
    names: [...document.querySelectorAll("#racers td.name")].map((td) => td.textContent),
    race: document.getElementById("race").textContent,
    injected: window.injected === 1,
    markup: document.querySelectorAll("#racers img, #racers i, #race b, body script").length,
  }));
  const names = ['<img src=x onerror="window.injected=1">', "Сидоров & <i>сын</i>"];
  if (JSON.stringify(seen.names) !== JSON.stringify(names)) fail(`names shown as ${JSON.stringify(seen.names)}`);
  const race = '<b>Класс</b> · &amp; · "><script>window.injected=1</script>';
  if (seen.race !== race) fail(`race texts shown as ${JSON.stringify(seen.race)}`);
  if (seen.injected) fail("a name ran as a script");
  // The page's own script is the only one.
  if (seen.markup !== 1) fail(`${seen.markup} elements made of the texts`);
} finally {
  await browser.close();
  server.stdin.end();
}
