// The day's sheet page on a phone and on a wide screen. At 390 px nothing runs off to the side and
// each row shows its place, competitor and totals first, the heats folded under it, named; at
// 1000 px the phone's rules change nothing: every cell stands where the page without them puts it.
// Usage: node sheet_layout_check.mjs PAGE BROWSER PROFILE_DIR
import puppeteer from "puppeteer-core";
import { pathToFileURL } from "node:url";

const [pagePath, browserPath, profile] = process.argv.slice(2);
const fail = (text) => {
  console.error(`FAIL: ${text}`);
  process.exitCode = 1;
};
const args = ["--disable-gpu", "--no-first-run", "--disable-background-networking",
  "--disable-component-update", "--disable-sync"];
if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
const browser = await puppeteer.launch({ executablePath: browserPath, headless: true, userDataDir: profile, args });
const cells = () => [...document.querySelectorAll("th, td")].map((c) => {
  const r = c.getBoundingClientRect();
  return [Math.round(r.left), Math.round(r.top), Math.round(r.width), Math.round(r.height)].join(",");
});
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 390, height: 800 });
  await page.goto(pathToFileURL(pagePath).href);
  const phone = await page.evaluate(() => {
    const rows = [...document.querySelectorAll("table tbody tr")].map((tr) => {
      const main = [...tr.querySelectorAll("td.main")];
      const folded = [...tr.querySelectorAll("td.fold")].filter((td) => td.textContent !== "");
      const top = Math.min(...main.map((td) => td.getBoundingClientRect().top));
      return {
        mainOnOneLine: main.every((td) => Math.abs(td.getBoundingClientRect().top - top) < 2),
        foldedBelow: folded.every((td) => td.getBoundingClientRect().top > top + 2),
        labelled: folded.every((td) => getComputedStyle(td, "::before").content.includes("Заезд") ||
          !td.dataset.label.startsWith("Заезд")),
        mains: main.length,
      };
    });
    const right = Math.max(...[...document.querySelectorAll("body *")].map((e) => e.getBoundingClientRect().right));
    return { scroll: document.documentElement.scrollWidth, right, rows };
  });
  if (phone.scroll > 390 || phone.right > 390.5) fail(`390 px: the page is ${phone.scroll} px wide, reaching ${phone.right}`);
  if (phone.rows.length !== 15) fail(`390 px: ${phone.rows.length} rows`);
  phone.rows.forEach((row, i) => {
    if (row.mains !== 4 || !row.mainOnOneLine) fail(`390 px: row ${i + 1} has not its place, name and totals on one line`);
    if (!row.foldedBelow) fail(`390 px: row ${i + 1} has heats beside its totals, not under them`);
    if (!row.labelled) fail(`390 px: row ${i + 1} has heats without their names`);
  });

  await page.setViewport({ width: 1000, height: 800 });
  const wide = await page.evaluate(cells);
  // The same page with every rule for narrow screens taken out.
  const plain = await page.evaluate((cellsText) => {
    for (const sheet of document.styleSheets) {
      for (let i = sheet.cssRules.length - 1; i >= 0; --i) {
        const rule = sheet.cssRules[i];
        if (rule instanceof CSSMediaRule && rule.conditionText.includes("max-width")) sheet.deleteRule(i);
      }
    }
    return (0, eval)(cellsText)();
  }, `(${cells.toString()})`);
  if (wide.length === 0 || JSON.stringify(wide) !== JSON.stringify(plain)) fail("1000 px: the layout differs from the page without the phone's rules");
  const tableDisplay = await page.evaluate(() => getComputedStyle(document.querySelector("table")).display);
  if (tableDisplay !== "table") fail(`1000 px: the table is shown as ${tableDisplay}`);
} finally {
  await browser.close();
}
