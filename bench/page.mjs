// Times the page on one picture in headless Chromium: the seconds from the
// choice of the file to the download link being offered, measured inside the
// page, on a fresh load of the page each run.
//
//   node bench/page.mjs PAGE_HTML PICTURE [RUNS]
//
// Prints each run's time, then the median of RUNS (3 unless given).
// puppeteer-core comes from tests/browser's package-lock.json: run `npm ci`
// there, or point NODE_PATH at the node_modules of such an install.
import { createRequire } from "node:module";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { pathToFileURL } from "node:url";

const require = createRequire(import.meta.url);
const puppeteer = require("puppeteer-core");

const [pageArg, picture, runsArg = "3"] = process.argv.slice(2);
const runs = Number(runsArg);
if (!picture || !(runs >= 1)) {
  console.error("usage: node bench/page.mjs PAGE_HTML PICTURE [RUNS]");
  process.exit(2);
}
const LIMIT = 300_000; // ms for one run, far beyond what a 256 MiB picture takes

const profile = fs.mkdtempSync(path.join(os.tmpdir(), "ballon-bench-"));
const browser = await puppeteer.launch({
  executablePath: process.env.BALLON_CHROMIUM || "/usr/bin/chromium",
  headless: true,
  userDataDir: profile,
  protocolTimeout: LIMIT,
  args: ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync"],
});
const seconds = [];
try {
  for (let i = 0; i < runs; i++) {
    const page = await browser.newPage();
    await page.goto(pathToFileURL(path.resolve(pageArg)).href, { waitUntil: "load" });
    // The choice is the change event, caught before the page's own handler;
    // the end, the link's arrival.
    await page.evaluate(() => {
      window.addEventListener("change", () => (window.debut = performance.now()), true);
      new MutationObserver(() => {
        if (document.querySelector("#copie a[download]") && !window.fin) window.fin = performance.now();
      }).observe(document.getElementById("copie"), { childList: true });
    });
    await (await page.$("#fichier")).uploadFile(picture);
    await page.waitForFunction(() => window.fin || document.getElementById("etat").textContent.startsWith("Terminé"),
      { timeout: LIMIT, polling: 50 });
    const s = await page.evaluate(() => (window.fin ? (window.fin - window.debut) / 1000 : null));
    await page.close();
    if (s === null) throw new Error("the run ended with no download link");
    seconds.push(s);
    console.log(`run ${i + 1}: ${s.toFixed(3)} s`);
  }
} finally {
  await browser.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
const sorted = [...seconds].sort((a, b) => a - b);
const mid = sorted.length >> 1;
const median = sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
console.log(`median of ${runs}: ${median.toFixed(3)} s`);
