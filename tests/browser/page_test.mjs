// Drives ballon_jaune.html in one browser engine as a person would, and
// checks every run against the native program on the same file.
//
//   node tests/browser/page_test.mjs [--required] ENGINE PAGE_HTML NATIVE_PROGRAM OUT_DIR
//
// ENGINE is chromium (Debian's, over CDP), firefox (Debian's firefox-esr,
// over WebDriver BiDi) or webkit (WebKitGTK's MiniBrowser, Safari's engine,
// through WebKitWebDriver under xvfb-run). The page is copied alone into an
// empty folder and opened from there through file://. Each fixture is chosen
// in the file input (one is dropped on the page, one is chosen with the
// keyboard alone); the console text must be the native program's standard
// output exactly, and the download its ballon_jaune.BMP byte for byte. Where
// the program writes an empty copy the page offers no link, and says so. The
// program runs in a worker, or on the page where the policy refuses one. No
// request may go beyond the page, and no dialog open. OUT_DIR gets a
// screenshot (page.png).
//
// Where a driver cannot do a step, a "note:" line says so and the test does
// the next best thing. puppeteer-core, selenium-webdriver and axe-core are
// those of package-lock.json here, installed with `npm ci`; NODE_PATH names
// their node_modules when it is elsewhere. Without the engine the test says so
// and exits 77, for CTest's skip, unless --required (the release) makes that a
// failure. One line per case, then "N passed, N failed"; exit status 1 on a
// failure.
import { createRequire } from "node:module";
import { spawnSync } from "node:child_process";
import { createHash } from "node:crypto";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { pathToFileURL } from "node:url";
import { ENGINES, missing, sleep, startEngine } from "./engines.mjs";

const require = createRequire(import.meta.url);
const axeSource = fs.readFileSync(require.resolve("axe-core/axe.min.js"), "utf8");

const args = process.argv.slice(2);
const required = args[0] === "--required";
if (required) args.shift();
const [engineName, pageArg, nativeArg, outArg] = args;
if (!outArg || !ENGINES.includes(engineName)) {
  console.error("usage: node page_test.mjs [--required] chromium|firefox|webkit PAGE_HTML NATIVE_PROGRAM OUT_DIR");
  process.exit(2);
}
const native = path.resolve(nativeArg);
const outDir = path.resolve(outArg);

const lacking = missing(engineName);
if (lacking) {
  console.log(`${required ? "FAIL" : "skipped:"} ${lacking}`);
  if (required) console.log("0 passed, 1 failed");
  process.exit(required ? 1 : 77);
}

// Time limits, in ms, each several times what it took on a busy 2-core
// machine: the whole run, one step in the page, one run of either program.
const WHOLE_RUN = 600_000;
const STEP = 30_000;
const RUN = 120_000;
const PROMPT = "Appuyer sur la toucher ENTREE pour finir!\n";
const MEMORY_MAX = 2 ** 29; // the page's, as web/wasm.cmake sets it
const AXE_TAGS = ["wcag2a", "wcag2aa", "wcag21a", "wcag21aa"];

let passed = 0;
let failed = 0;
let engine;
const report = (ok, name, why) => {
  if (ok) passed++;
  else failed++;
  console.log(`${ok ? "ok  " : "FAIL"} ${name}${ok ? "" : `: ${why}`}`);
};
const note = (text) => console.log(`note: ${engineName}: ${text}`);
const finish = () => {
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed === 0 ? 0 : 1);
};
let work; // the temporary folder, removed at the end whatever happens
const deadline = setTimeout(() => {
  report(false, "the whole run", `not over after ${WHOLE_RUN / 1000} s`);
  engine?.kill();
  if (work) fs.rmSync(work, { recursive: true, force: true });
  finish();
}, WHOLE_RUN);
// The browser's processes are not ours to leave behind, however the test ends.
for (const signal of ["SIGTERM", "SIGINT"]) {
  process.on(signal, () => {
    engine?.kill();
    if (work) fs.rmSync(work, { recursive: true, force: true });
    process.exit(1);
  });
}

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

// A picture whose own header is another kind: bits per pixel and
// compression at 28 and 30 of a 40-byte header, and some pixel bytes.
function otherDepth(bits, compression) {
  const b = bmp24(4, 2);
  b.writeUInt16LE(bits, 28);
  b.writeUInt32LE(compression, 30);
  return b;
}

// An OS/2 header of 12 bytes: width and height as uint16 at 18 and 20, bits
// per pixel at 24; 3 pixels of 24 bits make rows of 9 bytes and 3 of padding.
function os2() {
  const row = 12;
  const size = 26 + row * 2;
  const b = Buffer.alloc(size);
  b.write("BM", 0, "latin1");
  b.writeUInt32LE(size, 2);
  b.writeUInt32LE(26, 10);
  b.writeUInt32LE(12, 14);
  b.writeUInt16LE(3, 18);
  b.writeUInt16LE(2, 20);
  b.writeUInt16LE(1, 22);
  b.writeUInt16LE(24, 24);
  for (let i = 26; i < size; i++) b[i] = 1 + (i * 37) % 251;
  return b;
}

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

// Each case with what the section "Ce que le programme a lu et écrit" must
// say of it (says), beyond the header, the groups and the count that every
// case is checked for.
const PADDING = (n) => `plus ${n} octet${n > 1 ? "s" : ""} de remplissage pour arriver à un multiple de 4`;
const STRIPED = "La copie est rayée.";
const NOT_YELLOW = "Le programme change des octets qui ne sont pas des pixels bleu-vert-rouge : les couleurs de la copie ne sont pas simplement jaunes.";
const small = bmp24(5, 3);
const cases = [
  { name: "4x3 picture, no padding", file: "quatre.bmp", bytes: bmp24(4, 3), drawn: true, says: [PADDING(0), "La copie est jaune."] },
  {
    name: "1x1 picture, 1 byte of padding",
    file: "un-pixel.bmp",
    drawn: true,
    bytes: bmp24(1, 1),
    says: [PADDING(1), "mais l'image n'a qu'une ligne : elle ne montre pas de rayure, et la copie est jaune."],
  },
  { name: "2x2 picture, 2 bytes of padding a row", file: "deux-sur-deux.bmp", bytes: bmp24(2, 2), drawn: true, says: [PADDING(2), STRIPED] },
  {
    name: "5x3 picture, 1 byte of padding a row",
    file: "cinq.BMP",
    drawn: true,
    bytes: small,
    says: [PADDING(1), "16 n'est pas un multiple de 3 : d'une ligne à la suivante, les groupes se décalent de 1 octet.", STRIPED],
  },
  {
    name: "7x3 picture, 3 bytes of padding a row",
    file: "sept.bmp",
    drawn: true,
    bytes: bmp24(7, 3),
    says: [PADDING(3), "24 est un multiple de 3 : les groupes restent alignés sur les pixels d'une ligne à l'autre, et la copie est jaune.",
      "deux des trois octets de remplissage de chaque ligne"],
  },
  {
    name: "8-bit RLE picture",
    file: "rle8.bmp",
    bytes: otherDepth(8, 1),
    says: ["Bits par pixel | 8", "Compression | 1 (RLE 8 bits)", "Cette image a 8 bits par pixel", NOT_YELLOW],
  },
  {
    name: "32-bit picture with bitfields",
    file: "champs.bmp",
    bytes: otherDepth(32, 3),
    says: ["Bits par pixel | 32", "Compression | 3 (champs de bits)", "Cette image a 32 bits par pixel", NOT_YELLOW],
  },
  {
    name: "OS/2 header",
    file: "os2.bmp",
    drawn: true,
    bytes: os2(),
    says: ["Taille de cet en-tête | 12 octets (en-tête OS/2)", "Largeur | 3 pixels", "Hauteur | 2 pixels", "Bits par pixel | 24",
      PADDING(3), "la copie est jaune"],
  },
  { name: "pixel data starting inside the header", file: "debut-6.bmp", bytes: withField(small, 10, 6), says: ["À partir de l'octet 6,"] },
  {
    name: "file shorter than its declared size",
    file: "court.bmp",
    drawn: true,
    bytes: withField(small, 2, small.length + 100),
    says: ["Le fichier fait 102 octets, mais son en-tête en déclare 202 : le programme a rempli le reste de la copie de zéros, et ceux qui tombent dans l'image sont colorés comme les autres octets."],
  },
  {
    name: "file longer than its declared size",
    file: "long.bmp",
    drawn: true,
    bytes: Buffer.concat([small, Buffer.alloc(50, 0x11)]),
    says: ["Le fichier fait 152 octets, mais son en-tête en déclare 102 : le programme a laissé de côté les 50 octets de la fin."],
  },
  { name: "empty file", file: "vide.bmp", bytes: Buffer.alloc(0), says: ["Le fichier est vide (0 octet)"] },
  {
    name: "declared size of 0",
    file: "taille-0.bmp",
    bytes: withField(small, 2, 0),
    says: ["Le fichier fait 102 octets, mais son en-tête en déclare 0 : le programme a laissé de côté les 102 octets de la fin.",
      "Largeur | 5 pixels", "La copie est vide : elle n'a aucun pixel à montrer."],
  },
  {
    name: "3-byte file",
    file: "trois.bmp",
    bytes: Buffer.from("BM\x01", "latin1"),
    says: ["Le fichier n'a que 3 octets : le programme compte les octets d'en-tête qui lui manquent comme des zéros.",
      "L'en-tête de l'image est trop court ou trop étrange pour être lu"],
  },
  {
    name: "size field of 2^31",
    file: "taille-2g.bmp",
    bytes: withField(small, 2, 2 ** 31),
    says: ["Pourquoi « erreur »", "taille du fichier | 00 00 00 80 | 2147483648 : 2 Gio ou plus",
      "La taille déclarée, 2 147 483 648 octets, atteint 2 Gio ou plus"],
  },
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
    says: ["Pourquoi « erreur »", "c'est plus que ce que les 512 Mio de mémoire que cette page lui donne peuvent contenir"],
  },
  {
    // The largest that the page's memory holds, the program's own aside. A
    // browser may refuse to keep a copy so large: the page then says so.
    name: "declared size of 506 MiB, the most the page's memory holds",
    file: "taille-506m.bmp",
    bytes: withField(small, 2, 506 * 2 ** 20),
    slow: true,
    mayBeRefused: true,
    says: ["le programme a rempli le reste de la copie de zéros, et ceux qui tombent dans l'image sont colorés comme les autres octets."],
  },
  { name: "64 MiB picture", file: "grande.bmp", bytes: large(), slow: true, inPlace: true, says: [PADDING(2), STRIPED] },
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
  // What the section must count and mark: the bytes that differ from the
  // file's, a short file counted as zero-filled.
  let changed = 0;
  for (let i = 0; i < bytes.length; i++) if (bytes[i] !== (i < c.bytes.length ? c.bytes[i] : 0)) changed++;
  const start = c.bytes.length >= 14 ? c.bytes.readUInt32LE(10) : 0;
  let marked = 0;
  for (let i = start; i < Math.min(start + 24, bytes.length); i++) if (bytes[i] !== (i < c.bytes.length ? c.bytes[i] : 0)) marked++;
  const copy = { size: bytes.length, sha256: sha256(bytes), changed, marked };
  fs.rmSync(dir, { recursive: true });
  return { stdout: r.stdout.toString("utf8"), copy };
}

// ---- The page, and a copy of it whose policy refuses the worker.

const site = path.join(work, "site");
fs.mkdirSync(site);
const pageFile = path.join(site, "ballon_jaune.html");
fs.copyFileSync(pageArg, pageFile);
const pageUrl = pathToFileURL(pageFile).href;
const noWorkerFile = path.join(site, "sans_travailleur.html");
const html = fs.readFileSync(pageFile, "utf8");
if (!html.includes("worker-src blob:; ")) throw new Error("the page's policy has no worker-src blob:");
fs.writeFileSync(noWorkerFile, html.replace("worker-src blob:; ", ""));
const noWorkerUrl = pathToFileURL(noWorkerFile).href;
const fixtures = path.join(work, "fixtures");
fs.mkdirSync(fixtures);
for (const c of cases) {
  c.path = path.join(fixtures, c.file);
  fs.writeFileSync(c.path, c.bytes);
}
const downloads = path.join(work, "downloads");
fs.mkdirSync(downloads);

// Installed in the page once it has loaded, in every engine alike: a record
// of the status line's texts, and of what no driver reports in WebKit (its
// console, script errors, policy violations, requests, dialogs).
function recorder() {
  window.ballonTest = { etats: [], stray: [] };
  const stray = (what) => window.ballonTest.stray.push(what);
  new MutationObserver(() => window.ballonTest.etats.push(document.getElementById("etat").textContent))
    .observe(document.getElementById("etat"), { childList: true, characterData: true, subtree: true });
  for (const kind of ["error", "warn"]) {
    const original = console[kind];
    console[kind] = (...words) => {
      stray(`console ${kind}: ${words.join(" ")}`);
      original.apply(console, words);
    };
  }
  for (const kind of ["alert", "confirm", "prompt"]) window[kind] = (text) => stray(`a ${kind} dialog: ${text}`);
  window.addEventListener("error", (e) => stray(`script error: ${e.message}`));
  window.addEventListener("unhandledrejection", (e) => stray(`script error: ${e.reason}`));
  document.addEventListener("securitypolicyviolation", (e) => stray(`policy violation: ${e.violatedDirective} ${e.blockedURI}`));
  new PerformanceObserver((list) => {
    for (const e of list.getEntries()) if (!/^(blob|data):/.test(e.name)) stray(`request to ${e.name}`);
  }).observe({ type: "resource", buffered: true });
}

// Waits until `file` is there, with no .part beside it, and its size has
// stopped changing (MiniBrowser writes under the final name at once).
async function downloaded(dir, file) {
  const saved = path.join(dir, file);
  let last = -1;
  for (const end = Date.now() + STEP; Date.now() < end; await sleep(250)) {
    if (!fs.existsSync(saved) || fs.readdirSync(dir).some((f) => f.endsWith(".part"))) continue;
    const size = fs.statSync(saved).size;
    if (size === last) return saved;
    last = size;
  }
  throw new Error(`no ${file} saved in ${STEP / 1000} s; files: ${fs.readdirSync(dir)}`);
}

// ---- Steps and checks.

// Waits for the run on `file` to end, and for both pictures to be settled.
async function settled(tab, file, timeout = STEP) {
  const end = Date.now() + timeout;
  for (;;) {
    const done = await tab.run((name) => {
      const etat = document.getElementById("etat").textContent;
      if (etat.startsWith("Impossible") || etat.includes("arrêté")) return true;
      const cadres = [...document.querySelectorAll(".cadre")];
      return etat === `Terminé\u00a0: ${name} traité.` && cadres.every((c) => c.childElementCount > 0);
    }, file);
    if (done) return;
    if (Date.now() > end) throw new Error(`the run on ${file} not over in ${timeout / 1000} s`);
    await sleep(100);
  }
}

async function choose(tab, c) {
  await tab.run(() => (window.ballonTest.etats = []));
  await tab.choose(c.path);
  await settled(tab, c.file, c.slow ? RUN : STEP);
}

// What the page shows: the status and what it said on the way, the console
// text, the link and each frame.
function shown(tab, drawn = false) {
  return tab.run(async (drawn) => {
    const digest = async (bytes) =>
      [...new Uint8Array(await crypto.subtle.digest("SHA-256", bytes))].map((x) => x.toString(16).padStart(2, "0")).join("");
    const lien = document.querySelectorAll("a[download]");
    let copy = null;
    const offered = lien.length === 1 ? await (await fetch(lien[0].href)).blob() : null;
    if (offered) {
      const bytes = await offered.arrayBuffer();
      copy = { download: lien[0].getAttribute("download"), href: lien[0].href, size: bytes.byteLength, sha256: await digest(bytes) };
    }
    const frames = [...document.querySelectorAll(".cadre")].map((c) => {
      const picture = c.querySelector('canvas[role="img"]');
      if (picture) return `picture ${picture.width}x${picture.height}, "${picture.getAttribute("aria-label")}"`;
      return c.textContent.trim();
    });
    // Where asked, whether each picture shown is, pixel for pixel, the
    // browser's own decoding of its file (the one chosen, the copy offered);
    // null where they cannot be set side by side: no picture, no file, or
    // scaled. (Firefox reports a file that its <img> cannot decode as a
    // script error, which the test would take for the page's.)
    const rgba = (source) => {
      const t = document.createElement("canvas");
      [t.width, t.height] = [source.naturalWidth ?? source.width, source.naturalHeight ?? source.height];
      const x = t.getContext("2d");
      x.drawImage(source, 0, 0);
      return x.getImageData(0, 0, t.width, t.height).data;
    };
    const sources = [document.getElementById("fichier").files[0], offered];
    const pixels = [];
    for (const [i, c] of [...document.querySelectorAll(".cadre")].entries()) {
      if (!drawn) {
        pixels.push(null);
        continue;
      }
      const picture = c.querySelector('canvas[role="img"]');
      // An image element, decoded before it is drawn: WebKit's
      // createImageBitmap may draw nothing yet.
      let decoded = null;
      if (picture && sources[i]) {
        const img = new Image();
        img.src = URL.createObjectURL(sources[i]);
        decoded = await img.decode().then(() => img, () => null); // null: not a picture that the browser knows
      }
      if (!decoded || decoded.naturalWidth !== picture.width || decoded.naturalHeight !== picture.height) {
        pixels.push(null);
        continue;
      }
      // The first pixel that differs, or "" where none does.
      const [a, b] = [rgba(picture), rgba(decoded)];
      const k = a.findIndex((v, k) => v !== b[k]) >> 2;
      const at = (x) => `rgba(${[...x.subarray(4 * k, 4 * k + 4)]})`;
      pixels.push(k < 0 ? "" : `pixel (${k % picture.width}, ${Math.floor(k / picture.width)}) is ${at(a)}, not ${at(b)}`);
    }
    // The section as lines: each heading, paragraph and caption, each table
    // row and each term of a list with its cells or its value after " | ".
    const cells = (list) => [...list].map((e) => e.textContent).join(" | ");
    const section = document.getElementById("explication");
    const explication = [...section.querySelectorAll("h3, p, caption, tr, dt")]
      .map((e) => (e.matches("tr") ? cells(e.children) : e.matches("dt") ? cells([e, e.nextElementSibling]) : e.textContent))
      .join("\n").replace(/[\u00a0\u202f]/g, " ");
    return {
      explication,
      marks: [...section.querySelectorAll("mark")].map((m) => m.textContent),
      etat: document.getElementById("etat").textContent,
      etats: window.ballonTest.etats,
      progress: document.getElementById("avancement").hidden ? "hidden" : "shown",
      log: document.querySelector('[role="log"]').textContent,
      links: lien.length,
      copy,
      copyText: document.getElementById("copie").textContent,
      texts: ["etat", "copie", "explication"].map((id) => document.getElementById(id).textContent).join("\n"),
      frames,
      pixels,
    };
  }, drawn);
}

const NOT_SHOWN = "Le navigateur ne sait pas afficher ce fichier comme une image.";
const EMPTY_SHOWN = "Ce fichier est vide\u00a0: il n'y a rien à afficher.";
const EMPTY_COPY = "Le programme a écrit une copie vide (0\u00a0octet)\u00a0: il n'y a rien à télécharger.";
const REFUSED = "Le navigateur n'a pas pu garder la copie (";
const ON_THE_PAGE = "Le programme tourne sur la page même, qui ne répond plus jusqu'à la fin…";

// Every difference between what the page shows and what the program gave.
function differences(got, want, c, { worker = true } = {}) {
  const d = [];
  if (got.etat !== `Terminé\u00a0: ${c.file} traité.`) d.push(`status "${got.etat}"`);
  // French typography: no plain space before : ; ! ? », nor after «.
  const typo = got.texts.match(/.{0,20}( [:;!?»]|« ).{0,20}/);
  if (typo) d.push(`a plain space where French wants a non-breaking one: "${typo[0]}"`);
  if (got.progress !== "hidden") d.push("the progress bar is still shown");
  if (worker && got.etats.includes(ON_THE_PAGE)) d.push("the program ran on the page, not in a worker");
  if (!worker && !got.etats.includes(ON_THE_PAGE)) d.push(`the page did not say that the program ran on it: ${got.etats.join(" | ")}`);
  // The worker reads the file in place, and says how far it has got; the
  // page reads it whole only where no worker may (WebKitGTK, from disk).
  if (worker && engineName !== "webkit") {
    if (got.etats.some((e) => e.startsWith("Lecture de "))) d.push("the page read the file whole instead of the worker in place");
    if (c.inPlace && !got.etats.some((e) => e.startsWith(`Le programme lit ${c.file}`))) d.push("no progress of the read in place");
  }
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
  const names = [`"Image choisie, ${c.file}"`, '"Copie ballon_jaune.BMP"'];
  const empty = [c.bytes.length === 0, want.copy.size === 0];
  got.frames.forEach((f, i) => {
    if (empty[i] ? f !== EMPTY_SHOWN : f !== NOT_SHOWN && !(f.startsWith("picture ") && f.endsWith(names[i])))
      d.push(`frame ${i + 1} shows ${f}`);
  });
  got.pixels.forEach((differs, i) => {
    if (differs) d.push(`frame ${i + 1} is not the browser's own decoding of its file: its ${differs}`);
    if (differs === null && c.drawn) d.push(`frame ${i + 1} could not be set beside the browser's own decoding`);
  });
  return d;
}

// Every difference between what the section says and what the program read
// and wrote.
const fr = (n) => n.toLocaleString("fr-FR").replace(/[\u00a0\u202f]/g, " ");
function explained(got, want, c) {
  const d = [];
  const text = got.explication;
  const header = Buffer.alloc(14); // as the program reads it: a short file counts as zero-filled
  c.bytes.copy(header, 0, 0, 14);
  const hex = (from, to) => [...header.subarray(from, to)].map((b) => b.toString(16).toUpperCase().padStart(2, "0")).join(" ");
  // Beside the size and the offset, the numbers that the console shows.
  const printed = (label) => want.stdout.match(new RegExp(`${label} = (\\d+)`))?.[1];
  const size = printed("Taille du fichier") ?? (header.readUInt32LE(2) >= 2 ** 31 ? `${header.readUInt32LE(2)} : 2 Gio ou plus` : "");
  const start = printed("Debut de l'image") ?? String(header.readUInt32LE(10));
  for (const row of [`0–1 | signature | ${hex(0, 2)} | `, `2–5 | taille du fichier | ${hex(2, 6)} | ${size}`,
    `6–9 | réservé | ${hex(6, 10)} | `, `10–13 | début de l'image | ${hex(10, 14)} | ${start}`])
    if (!text.includes(row)) d.push(`no header row "${row}"`);
  if (c.note) {
    // A refused copy cannot be read again: the section says so instead.
    if (!text.includes("Le navigateur n'a pas gardé la copie")) d.push("no word that the copy could not be read again");
  } else if (want.copy.size > 0 && want.copy.changed !== undefined) {
    const of = want.copy.size > 1 ? `les ${fr(want.copy.size)}` : "l'octet";
    const count = `Le programme a changé ${fr(want.copy.changed)} octet${want.copy.changed > 1 ? "s" : ""} sur ${of} de la taille déclarée.`;
    if (!text.includes(count)) d.push(`no "${count}"`);
    if (got.marks.length !== want.copy.marked || got.marks.some((m) => m !== "FF"))
      d.push(`marks ${JSON.stringify(got.marks)}, want ${want.copy.marked} times FF`);
  }
  for (const phrase of c.says ?? []) if (!text.includes(phrase)) d.push(`no "${phrase}"`);
  if (d.length) d.push(`the section says: ${JSON.stringify(text)}`);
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

async function axe(tab) {
  await tab.run(new Function(axeSource));
  const r = await tab.run((tags) => axe.run(document, { runOnly: { type: "tag", values: tags } }).then((r) => r.violations), AXE_TAGS);
  const v = r.map((x) => `${x.id} (${x.nodes.length})`);
  return v.length ? `violations: ${v.join(", ")}` : "";
}

const stray = []; // from every tab: requests beyond the page, policy violations, script errors, dialogs
const released = new Set(); // blob: URLs that the test itself tries after their release
async function closeTab(tab, expected = () => false) {
  const inPage = await tab.run(() => window.ballonTest.stray).catch(() => []);
  const tried = (s) => [...released].some((href) => s.includes(href));
  stray.push(...[...tab.stray, ...inPage].filter((s) => !expected(s) && !tried(s)));
  await tab.close();
}

try {
  engine = await startEngine(engineName, { work, downloads, step: STEP, run: RUN, note, setup: recorder });
  for (const [i, c] of cases.entries()) c.want = c.expect ?? runNative(c, i);

  const picture = { name: "balloon", file: "ballon-rouge.bmp", bytes: balloon(160, 200) };
  picture.path = path.join(fixtures, picture.file);
  fs.writeFileSync(picture.path, picture.bytes);
  picture.want = runNative(picture, "picture");

  // With the keyboard alone, on a fresh page: Tab to the input, Space for
  // the file chooser, Tab to the link, Enter: the file saved is the copy.
  await check("with the keyboard alone: choose, run and download", async () => {
    const tab = await engine.open(pageUrl);
    await tab.key("Tab");
    const focused = await tab.run(() => document.activeElement.id);
    if (focused !== "fichier") return `Tab first reaches "${focused}", not the file input`;
    await tab.chooseWithKeyboard(picture.path);
    await settled(tab, picture.file);
    await tab.key("Tab");
    const link = await tab.run(() => document.activeElement.getAttribute("download"));
    if (link !== "ballon_jaune.BMP") return `the next Tab reaches "${link}", not the download link`;
    await tab.key("Enter");
    const saved = await downloaded(downloads, "ballon_jaune.BMP");
    await closeTab(tab);
    return sha256(fs.readFileSync(saved)) === picture.want.copy.sha256 ? "" : "the saved file is not the program's copy";
  });

  if (engineName === "webkit")
    note("a worker of a page opened from disk may read no file: the page reads each one whole and hands its bytes over, so the read in place is not checked");
  const tab = await engine.open(pageUrl);
  await check("axe-core before a run: no WCAG 2.1 A/AA violation", () => axe(tab));

  // Each fixture chosen in the file input, one after the other on one page load.
  for (const c of cases) {
    await check(`${c.name} (${c.bytes.length} bytes)`, async () => {
      await choose(tab, c);
      const got = await shown(tab, c.drawn);
      return [...differences(got, c.want, c), ...explained(got, c.want, c)].join("; ");
    }, c);
  }

  // A new choice ends the run going on: only the second file's run shows.
  await check("a file chosen during a run ends that run", async () => {
    // Under another name: the same file chosen again is no change.
    const big = { file: "grande-bis.bmp", path: path.join(fixtures, "grande-bis.bmp") };
    fs.linkSync(cases.at(-1).path, big.path);
    await tab.choose(big.path);
    await tab.run(() => new Promise((resolve) => {
      const wait = () => (document.getElementById("etat").textContent.startsWith("Le programme") ? resolve() : setTimeout(wait, 10));
      wait();
    }));
    // From the second choice on, only its run may speak: a worker of the
    // first left running would go on saying how far it has read.
    await tab.run(() => document.getElementById("fichier").addEventListener("change", () => (window.ballonTest.etats = []),
      { capture: true, once: true }));
    await choose(tab, picture);
    const got = await shown(tab);
    const d = differences(got, picture.want, picture);
    const stale = got.etats.filter((e) => e.includes(big.file));
    if (stale.length) d.push(`the first run went on: ${stale.join(" | ")}`);
    return d.join("; ");
  });

  // A second run shows nothing of the first, and frees its copy.
  await check("two runs in a row on one page load", async () => {
    await choose(tab, cases[2]);
    const first = await shown(tab);
    await choose(tab, picture);
    const d = differences(await shown(tab), picture.want, picture);
    released.add(first.copy.href);
    const old = await tab.run((href) => fetch(href).then(() => "still there", () => "released"), first.copy.href);
    if (old !== "released") d.push("the first copy's blob: URL is still there");
    return d.join("; ");
  });

  // The section on a striped picture, 161 pixels wide, for the README; then
  // the page on the balloon.
  await check("after a run: the screenshots and no WCAG 2.1 A/AA violation", async () => {
    fs.mkdirSync(outDir, { recursive: true });
    const striped = { file: "ballon-raye.bmp", path: path.join(fixtures, "ballon-raye.bmp") };
    fs.writeFileSync(striped.path, balloon(161, 200));
    await choose(tab, striped);
    await tab.screenshotOf("#explication", path.join(outDir, "explication.png"));
    const first = await axe(tab);
    await choose(tab, picture);
    await tab.screenshot(path.join(outDir, "page.png"));
    return [first, await axe(tab)].filter(Boolean).join("; ");
  });

  await check("on a phone's width (360 px) nothing scrolls sideways", async () => {
    await tab.resize(360, 740);
    const { inner, wide } = await tab.run(() => ({ inner: innerWidth, wide: document.documentElement.scrollWidth }));
    if (inner > 360) note(`its window is ${inner} px wide at the narrowest: checked at that width`);
    await tab.resize(1000, 800);
    return wide > inner ? `the page is ${wide} px wide in a window of ${inner}` : "";
  });
  await closeTab(tab);

  await check("a file dropped on the page", async () => {
    const fresh = await engine.open(pageUrl);
    const c = cases[1];
    await fresh.run(() => (window.ballonTest.etats = []));
    await fresh.drop(c);
    await settled(fresh, c.file);
    const d = differences(await shown(fresh), c.want, { ...c, drawn: false });
    await closeTab(fresh);
    return d.join("; ");
  });

  // A policy without worker-src: the program runs on the page, as it did
  // before its worker, and the page says so.
  await check("where the policy refuses a worker, the program runs on the page", async () => {
    const fresh = await engine.open(noWorkerUrl);
    await choose(fresh, cases[2]);
    const d = differences(await shown(fresh, true), cases[2].want, cases[2], { worker: false });
    await closeTab(fresh, (s) => /worker/i.test(s)); // the refusal itself
    return d.join("; ");
  });

  await check("no request beyond the page, no dialog, no policy violation, no script error",
    () => [...new Set(stray)].slice(0, 10).join("; "));
} catch (e) {
  report(false, "the test itself", e.stack);
} finally {
  clearTimeout(deadline);
  await engine?.close().catch(() => {});
  fs.rmSync(work, { recursive: true, force: true });
}
finish();
