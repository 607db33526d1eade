// Drives ballon_jaune.html in headless Chromium as a person would, and checks
// every run against the native program on the same file.
//
//   node tests/browser/page_test.mjs PAGE_HTML NATIVE_PROGRAM OUT_DIR
//
// The page is copied alone into an empty folder and opened from there through
// file://. Each fixture is chosen in the file input (one is dropped on the
// page, one is chosen with the keyboard alone); the console text must be the
// native program's standard output exactly, and the download its
// ballon_jaune.BMP byte for byte. Where the program writes an empty copy the
// page offers no link, and says so. No request may go beyond the page, and
// no dialog open. OUT_DIR gets a screenshot (page.png).
//
// puppeteer-core and axe-core are those of package-lock.json here, installed
// with `npm ci`; NODE_PATH names their node_modules when it is elsewhere.
// Chromium is Debian's /usr/bin/chromium, or $BALLON_CHROMIUM; without it the
// test says so and exits 77, for CTest's skip.
// One line per case, then "N passed, N failed"; exit status 1 on a failure.
import { createRequire } from "node:module";
import { spawnSync } from "node:child_process";
import { createHash } from "node:crypto";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { pathToFileURL } from "node:url";

const require = createRequire(import.meta.url);
const puppeteer = require("puppeteer-core");
const axeSource = fs.readFileSync(require.resolve("axe-core/axe.min.js"), "utf8");

const [pageArg, nativeArg, outArg] = process.argv.slice(2);
if (!outArg) {
  console.error("usage: node page_test.mjs PAGE_HTML NATIVE_PROGRAM OUT_DIR");
  process.exit(2);
}
const native = path.resolve(nativeArg);
const outDir = path.resolve(outArg);
const chromium = process.env.BALLON_CHROMIUM || "/usr/bin/chromium";
if (!fs.existsSync(chromium)) {
  console.log(`skipped: no Chromium at ${chromium} (apt-get install chromium)`);
  process.exit(77);
}

// Time limits, in ms, each several times what it took on a busy 2-core
// machine: the whole run, one step in the page, one run of either program.
const WHOLE_RUN = 420_000;
const STEP = 30_000;
const RUN = 120_000;
const PROMPT = "Appuyer sur la toucher ENTREE pour finir!\n";
const MEMORY_MAX = 2 ** 29; // the page's, as web/wasm.cmake sets it
const AXE_TAGS = ["wcag2a", "wcag2aa", "wcag21a", "wcag21aa"];

let passed = 0;
let failed = 0;
let browser;
const report = (ok, name, why) => {
  if (ok) passed++;
  else failed++;
  console.log(`${ok ? "ok  " : "FAIL"} ${name}${ok ? "" : `: ${why}`}`);
};
const finish = () => {
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed === 0 ? 0 : 1);
};
let work; // the temporary folder, removed at the end whatever happens
const deadline = setTimeout(() => {
  report(false, "the whole run", `not over after ${WHOLE_RUN / 1000} s`);
  browser?.process()?.kill("SIGKILL");
  if (work) fs.rmSync(work, { recursive: true, force: true });
  finish();
}, WHOLE_RUN);

const within = (ms, what, promise) => {
  let timer;
  const limit = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what}: no answer in ${ms / 1000} s`)), ms);
  });
  return Promise.race([promise, limit]).finally(() => clearTimeout(timer));
};

// ---- Fixtures: 24-bit pictures with distinct pixel bytes, and worse.

function bmp24(width, height) {
  const row = Math.ceil((width * 3) / 4) * 4;
  const size = 54 + row * height;
  const b = Buffer.alloc(size); // padding stays zero
  b.write("BM", 0, "latin1");
  b.writeUInt32LE(size, 2);
  b.writeUInt32LE(54, 10);
  b.writeUInt32LE(40, 14);
  b.writeInt32LE(width, 18);
  b.writeInt32LE(height, 22);
  b.writeUInt16LE(1, 26);
  b.writeUInt16LE(24, 28);
  b.writeUInt32LE(row * height, 34);
  for (let y = 0; y < height; y++)
    for (let x = 0; x < width * 3; x++) b[54 + y * row + x] = 1 + ((y * width * 3 + x) * 37) % 251;
  return b;
}
const withField = (b, at, value) => {
  const c = Buffer.from(b);
  c.writeUInt32LE(value, at);
  return c;
};

// A red balloon on a blue sky, for the screenshot.
function balloon(width, height) {
  const b = bmp24(width, height);
  const row = Math.ceil((width * 3) / 4) * 4;
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const top = height - 1 - y; // rows are stored bottom up
      const d = Math.hypot((x - width / 2) / (width * 0.3), (top - height * 0.4) / (height * 0.3));
      const sky = [235 - top / 3, 160 + top / 4, 90 + top / 4]; // blue, green, red
      const pixel = d < 1 ? [40, 40, 220 - d * 60] : sky;
      pixel.forEach((v, c) => (b[54 + y * row + x * 3 + c] = Math.round(v)));
    }
  }
  return b;
}

// 4094 pixels make rows of 12282 bytes and 2 of padding: about 64 MiB.
function large() {
  const width = 4094;
  const height = 5463;
  const row = 12284;
  const size = 54 + row * height;
  const b = Buffer.alloc(size);
  bmp24(1, 1).copy(b, 0, 0, 54);
  b.writeUInt32LE(size, 2);
  b.writeInt32LE(width, 18);
  b.writeInt32LE(height, 22);
  const line = Buffer.alloc(row);
  for (let x = 0; x < width * 3; x++) line[x] = 1 + (x * 37) % 251;
  for (let y = 0; y < height; y++) {
    line[0] = y & 0xff; // each row differs
    line.copy(b, 54 + y * row);
  }
  return b;
}

const small = bmp24(5, 3);
const cases = [
  { name: "1x1 picture, 1 byte of padding", file: "un-pixel.bmp", bytes: bmp24(1, 1) },
  { name: "2x2 picture, 2 bytes of padding a row", file: "deux-sur-deux.bmp", bytes: bmp24(2, 2) },
  { name: "5x3 picture, 1 byte of padding a row", file: "cinq.BMP", bytes: small },
  { name: "pixel data starting inside the header", file: "debut-6.bmp", bytes: withField(small, 10, 6) },
  { name: "file shorter than its declared size", file: "court.bmp", bytes: withField(small, 2, small.length + 100) },
  { name: "file longer than its declared size", file: "long.bmp", bytes: Buffer.concat([small, Buffer.alloc(50, 0x11)]) },
  { name: "empty file", file: "vide.bmp", bytes: Buffer.alloc(0) },
  { name: "3-byte file", file: "trois.bmp", bytes: Buffer.from("BM\x01", "latin1") },
  { name: "size field of 2^31", file: "taille-2g.bmp", bytes: withField(small, 2, 2 ** 31) },
  {
    // Natively this one is allocated and written out: the page's memory
    // stops it, and the program says so as for any failed allocation.
    name: "declared size above the page's memory maximum",
    file: "taille-1g5.bmp",
    bytes: withField(small, 2, MEMORY_MAX * 1.5),
    expect: {
      stdout: `fichier ouvert :ballon.BMP\nTaille du fichier = ${MEMORY_MAX * 1.5}\nDebut de l'image = 54\nerreur${PROMPT}`,
      copy: { size: 0 },
    },
  },
  {
    // The largest that the page's memory holds, the program's own aside. A
    // browser may refuse to keep a copy so large: the page then says so.
    name: "declared size of 506 MiB, the most the page's memory holds",
    file: "taille-506m.bmp",
    bytes: withField(small, 2, 506 * 2 ** 20),
    slow: true,
    mayBeRefused: true,
  },
  { name: "64 MiB picture", file: "grande.bmp", bytes: large(), slow: true },
];

// ---- The native program on the same file, started as a shell would.

const sha256 = (b) => createHash("sha256").update(b).digest("hex");

work = fs.mkdtempSync(path.join(os.tmpdir(), "ballon-page-"));
function runNative(c, i) {
  const dir = path.join(work, "native", String(i));
  fs.mkdirSync(dir, { recursive: true });
  fs.writeFileSync(path.join(dir, "ballon.BMP"), c.bytes);
  const stdin = fs.openSync("/dev/null", "r");
  const r = spawnSync(native, [], { cwd: dir, stdio: [stdin, "pipe", "inherit"], timeout: RUN, maxBuffer: 1 << 20 });
  fs.closeSync(stdin);
  if (r.error || r.status !== 0) throw new Error(`the native program failed on ${c.file}: ${r.error ?? r.status}`);
  const bytes = fs.readFileSync(path.join(dir, "ballon_jaune.BMP"));
  const copy = { size: bytes.length, sha256: sha256(bytes) };
  fs.rmSync(dir, { recursive: true });
  return { stdout: r.stdout.toString("utf8"), copy };
}

// ---- The page.

const site = path.join(work, "site");
fs.mkdirSync(site);
const pageFile = path.join(site, "ballon_jaune.html");
fs.copyFileSync(pageArg, pageFile);
const pageUrl = pathToFileURL(pageFile).href;
const fixtures = path.join(work, "fixtures");
fs.mkdirSync(fixtures);
for (const c of cases) {
  c.path = path.join(fixtures, c.file);
  fs.writeFileSync(c.path, c.bytes);
}

const stray = []; // requests beyond the page, policy violations, script errors
const released = new Set(); // blob: URLs that the test itself tries after their release
function watch(page) {
  page.on("request", (r) => {
    const url = r.url();
    if (url !== pageUrl && !url.startsWith("blob:") && !url.startsWith("data:")) stray.push(`request to ${url}`);
  });
  page.on("pageerror", (e) => stray.push(`script error: ${e.message}`));
  // The program's read of standard input must end at once, never ask.
  page.on("dialog", (d) => {
    stray.push(`a ${d.type()} dialog: ${d.message()}`);
    d.dismiss().catch(() => {});
  });
  page.on("console", (m) => {
    const text = m.text();
    if ([...released].some((href) => text.includes(href))) return;
    if (m.type() === "error" || m.type() === "warn") stray.push(`console ${m.type()}: ${text}`);
  });
  return page.evaluateOnNewDocument(() => {
    document.addEventListener("securitypolicyviolation", (e) => {
      console.error(`policy violation: ${e.violatedDirective} ${e.blockedURI}`);
    });
  });
}

async function openPage(width = 1000, height = 800) {
  const page = await browser.newPage();
  page.setDefaultTimeout(STEP);
  await page.setViewport({ width, height });
  await watch(page);
  await page.goto(pageUrl, { waitUntil: "load" });
  return page;
}

// Waits for the run on `file` to end, and for both pictures to be settled.
async function settled(page, file, timeout = STEP) {
  await page.waitForFunction(
    (name) => {
      const etat = document.getElementById("etat").textContent;
      if (etat.startsWith("Impossible") || etat.includes("arrêté")) return true;
      const cadres = [...document.querySelectorAll(".cadre")];
      return etat === `Terminé : ${name} traité.` && cadres.every((c) => c.childElementCount > 0);
    },
    { timeout, polling: 100 },
    file,
  );
}

// What the page shows: the status, the console text, the link and each frame.
function shown(page) {
  return within(STEP * 2, "reading the page", page.evaluate(async () => {
    const digest = async (bytes) =>
      [...new Uint8Array(await crypto.subtle.digest("SHA-256", bytes))].map((x) => x.toString(16).padStart(2, "0")).join("");
    const lien = document.querySelectorAll("a[download]");
    let copy = null;
    if (lien.length === 1) {
      const bytes = await (await fetch(lien[0].href)).arrayBuffer();
      copy = { download: lien[0].getAttribute("download"), href: lien[0].href, size: bytes.byteLength, sha256: await digest(bytes) };
    }
    const frames = [...document.querySelectorAll(".cadre")].map((c) => {
      const img = c.querySelector("img");
      if (img) return img.complete && img.naturalWidth > 0 ? `picture ${img.naturalWidth}x${img.naturalHeight}` : "broken picture";
      return c.textContent.trim();
    });
    return {
      etat: document.getElementById("etat").textContent,
      log: document.querySelector('[role="log"]').textContent,
      links: lien.length,
      copy,
      copyText: document.getElementById("copie").textContent,
      frames,
    };
  }));
}

const NOT_SHOWN = "Le navigateur ne sait pas afficher ce fichier comme une image.";
const EMPTY_COPY = "Le programme a écrit une copie vide (0 octet) : il n'y a rien à télécharger.";
const REFUSED = "Le navigateur n'a pas pu garder la copie (";

// Every difference between what the page shows and what the program gave.
function differences(got, want, c) {
  const d = [];
  if (got.etat !== `Terminé : ${c.file} traité.`) d.push(`status "${got.etat}"`);
  if (got.log !== want.stdout) d.push(`console ${JSON.stringify(got.log)}, want ${JSON.stringify(want.stdout)}`);
  if (want.copy.size === 0) {
    if (got.links !== 0) d.push(`${got.links} links for an empty copy`);
    if (got.copyText !== EMPTY_COPY) d.push(`"${got.copyText}" for an empty copy`);
  } else if (c.mayBeRefused && got.links === 0 && got.copyText.startsWith(REFUSED)) {
    c.note = "the browser refused to keep the copy, and the page says so";
  } else if (!got.copy) {
    d.push(`${got.links} download links`);
  } else {
    if (got.copy.download !== "ballon_jaune.BMP") d.push(`download name "${got.copy.download}"`);
    if (got.copy.size !== want.copy.size || got.copy.sha256 !== want.copy.sha256)
      d.push(`download of ${got.copy.size} bytes differs from the ${want.copy.size} of ballon_jaune.BMP`);
  }
  for (const f of got.frames)
    if (!f.startsWith("picture ") && f !== NOT_SHOWN) d.push(`a frame shows "${f}"`);
  return d;
}

async function check(name, fn, c = {}) {
  try {
    const why = await fn();
    report(!why, c.note ? `${name} (${c.note})` : name, why);
  } catch (e) {
    report(false, name, e.message.split("\n")[0]);
  }
}

async function choose(page, c) {
  await (await page.$("#fichier")).uploadFile(c.path);
  await settled(page, c.file, c.slow ? RUN : STEP);
}

async function axe(page) {
  await page.evaluate(axeSource);
  const r = await within(STEP, "axe-core", page.evaluate((tags) => axe.run(document, { runOnly: { type: "tag", values: tags } }), AXE_TAGS));
  const v = r.violations.map((x) => `${x.id} (${x.nodes.length})`);
  return v.length ? `violations: ${v.join(", ")}` : "";
}

try {
  browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    userDataDir: path.join(work, "profile"),
    protocolTimeout: RUN,
    timeout: STEP,
    args: ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
      "--disable-component-update", "--disable-sync"],
  });
  for (const [i, c] of cases.entries()) c.want = c.expect ?? runNative(c, i);

  const page = await openPage();
  await check("axe-core before a run: no WCAG 2.1 A/AA violation", () => axe(page));

  // Each fixture chosen in the file input, one after the other on one page load.
  for (const c of cases) {
    await check(`${c.name} (${c.bytes.length} bytes)`, async () => {
      await choose(page, c);
      const d = differences(await shown(page), c.want, c);
      return d.join("; ");
    }, c);
  }

  const picture = { name: "balloon", file: "ballon-rouge.bmp", bytes: balloon(160, 200) };
  picture.path = path.join(fixtures, picture.file);
  fs.writeFileSync(picture.path, picture.bytes);
  picture.want = runNative(picture, "picture");

  // A second run shows nothing of the first, and frees its copy.
  await check("two runs in a row on one page load", async () => {
    const fresh = await openPage();
    await choose(fresh, cases[2]);
    const first = await shown(fresh);
    await choose(fresh, picture);
    const second = await shown(fresh);
    const d = differences(second, picture.want, picture);
    if (second.frames.some((f) => f !== "picture 160x200")) d.push(`frames ${second.frames.join(", ")}`);
    released.add(first.copy.href);
    const old = await fresh.evaluate((href) => fetch(href).then(() => "still there", () => "released"), first.copy.href);
    if (old !== "released") d.push("the first copy's blob: URL is still there");
    await fresh.close();
    return d.join("; ");
  });

  await check("a file dropped on the page", async () => {
    const fresh = await openPage();
    const c = cases[1];
    const data = { items: [], files: [c.path], dragOperationsMask: 1 };
    const at = { x: 500, y: 600 };
    await fresh.mouse.dragEnter(at, data);
    await fresh.mouse.dragOver(at, data);
    await fresh.mouse.drop(at, data);
    await settled(fresh, c.file);
    const d = differences(await shown(fresh), c.want, c);
    await fresh.close();
    return d.join("; ");
  });

  // Tab to the input, Space for the file chooser, Tab to the link, Enter:
  // the file saved is the program's copy.
  await check("with the keyboard alone: choose, run and download", async () => {
    const fresh = await openPage();
    // Keys reach a tab in the background, but its file chooser does not open.
    await fresh.bringToFront();
    const downloads = path.join(work, "downloads");
    fs.mkdirSync(downloads);
    const cdp = await browser.target().createCDPSession();
    await cdp.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: downloads, eventsEnabled: true });
    await fresh.keyboard.press("Tab");
    const focused = await fresh.evaluate(() => document.activeElement.id);
    if (focused !== "fichier") return `Tab first reaches "${focused}", not the file input`;
    const [chooser] = await Promise.all([fresh.waitForFileChooser(), fresh.keyboard.press("Space")]);
    await chooser.accept([picture.path]);
    await settled(fresh, picture.file);
    await fresh.keyboard.press("Tab");
    const link = await fresh.evaluate(() => document.activeElement.getAttribute("download"));
    if (link !== "ballon_jaune.BMP") return `the next Tab reaches "${link}", not the download link`;
    const done = new Promise((resolve) => cdp.on("Browser.downloadProgress", (e) => e.state !== "inProgress" && resolve(e.state)));
    await fresh.keyboard.press("Enter");
    const state = await within(STEP, "the download", done);
    await cdp.detach();
    await fresh.close();
    const saved = path.join(downloads, "ballon_jaune.BMP");
    if (state !== "completed" || !fs.existsSync(saved)) return `download ${state}, files: ${fs.readdirSync(downloads)}`;
    return sha256(fs.readFileSync(saved)) === picture.want.copy.sha256 ? "" : "the saved file is not the program's copy";
  });

  await check("after a run: the screenshot and no WCAG 2.1 A/AA violation", async () => {
    await choose(page, picture);
    fs.mkdirSync(outDir, { recursive: true });
    await page.screenshot({ path: path.join(outDir, "page.png"), fullPage: true });
    return axe(page);
  });

  await check("on a phone's width (360 px) nothing scrolls sideways", async () => {
    await page.setViewport({ width: 360, height: 740 });
    const wide = await page.evaluate(() => document.documentElement.scrollWidth);
    return wide > 360 ? `the page is ${wide} px wide` : "";
  });

  await page.close();
  await check("no request beyond the page, no dialog, no policy violation, no script error",
    () => [...new Set(stray)].slice(0, 10).join("; "));
} catch (e) {
  report(false, "the test itself", e.stack);
} finally {
  clearTimeout(deadline);
  await browser?.close().catch(() => {});
  fs.rmSync(work, { recursive: true, force: true });
}
finish();
