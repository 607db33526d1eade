// Drives ballon_jaune.html in one browser engine as a person would, and
// checks every run against the native program on the same file.
//
//   node tests/browser/page_test.mjs [--required] ENGINE PAGE_HTML NATIVE_PROGRAM NATIVE_MAKE_SAMPLE OUT_DIR
//
// ENGINE is chromium (Debian's, over CDP), firefox (Debian's firefox-esr,
// over WebDriver BiDi) or webkit (WebKitGTK's MiniBrowser, Safari's engine,
// through WebKitWebDriver under xvfb-run). The page is copied alone into an
// empty folder, with the test's recorder ahead of its script, and opened
// from there through file://, afresh for each check. Each fixture is chosen
// in the file input (one is dropped on the page, one is chosen with the
// keyboard alone); the console text must be the native program's standard
// output exactly, the download its ballon_jaune.BMP byte for byte, and the
// section "Ce que le programme a lu et écrit" what the page's explanation
// says of the native program's output (tests/page/section.mjs), whose words
// the test under Node holds. Where the program writes an empty copy the page
// offers no link, and says so. The program runs in a worker, or on the page
// where the policy refuses one. No request may go beyond the page, and no
// dialog open. Each sample that the page offers must be NATIVE_MAKE_SAMPLE's
// file, and run as the native program runs on it. In WebKitGTK each check's
// line gives its web process's memory mappings, and a check fails where they
// pass a bound well below Linux's limit, or where none could be counted.
// OUT_DIR gets the
// screenshots (page.png, explication.png, octets.png, pas-a-pas.png,
// exercices.png).
//
// Where a driver cannot do a step, a "note:" line says so and the test does
// the next best thing. puppeteer-core, selenium-webdriver and axe-core are
// those of package-lock.json here, installed with `npm ci`; NODE_PATH names
// their node_modules when it is elsewhere. Without the engine the test says so
// and exits 77, for CTest's skip, unless --required (the release) makes that a
// failure. One line per case, then "N passed, N failed"; exit status 1 on a
// failure.
import { createRequire } from "node:module";
import { createHash } from "node:crypto";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { pathToFileURL } from "node:url";
import { ENGINES, missing, sleep, startEngine } from "./engines.mjs";
import { sampler } from "./mappings.mjs";
import { CASES, PAGE_MEMORY, balloon } from "../page/fixtures.mjs";
import { OCTETS_POUR_DECIDER, sansApercu } from "../../web/noyau/apercu.js";
import { facts, runNative, section } from "../page/section.mjs";
import { nativeSample } from "../page/native_copy.mjs";
import { typography } from "../page/textes.mjs";
import { newChoice, restart, stepThrough } from "./pas_a_pas.mjs";
import * as octets from "./octets.mjs";
import { samplesTaken } from "./echantillons.mjs";
import { exercisesByKeyboard, linkToOne } from "./exercices.mjs";
import { copiesChecked } from "./ma_copie.mjs";

const require = createRequire(import.meta.url);
const axeSource = fs.readFileSync(require.resolve("axe-core/axe.min.js"), "utf8");

const args = process.argv.slice(2);
const required = args[0] === "--required";
if (required) args.shift();
const [engineName, pageArg, nativeArg, makeSampleArg, outArg] = args;
if (!outArg || !ENGINES.includes(engineName)) {
  console.error("usage: node page_test.mjs [--required] chromium|firefox|webkit PAGE_HTML NATIVE_PROGRAM NATIVE_MAKE_SAMPLE OUT_DIR");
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

const cases = CASES.map((c) => ({ ...c }));
const sha256 = (b) => createHash("sha256").update(b).digest("hex");
work = fs.mkdtempSync(path.join(os.tmpdir(), "ballon-page-"));

// ---- The page, and a copy of it whose policy refuses the worker.

const site = path.join(work, "site");
fs.mkdirSync(site);
const pageFile = path.join(site, "ballon_jaune.html");
const pageUrl = pathToFileURL(pageFile).href;
const noWorkerFile = path.join(site, "sans_travailleur.html");
const html = withRecorder(fs.readFileSync(pageArg, "utf8"));
fs.writeFileSync(pageFile, html);
if (!html.includes("worker-src blob:; ")) throw new Error("the page's policy has no worker-src blob:");
fs.writeFileSync(noWorkerFile, html.replace("worker-src blob:; ", ""));
const noWorkerUrl = pathToFileURL(noWorkerFile).href;
// A teacher's link to one exercise, on a copy of its own: the same page
// with another fragment would not load anew.
const linkFile = path.join(site, "lien.html");
fs.writeFileSync(linkFile, html);
const linkUrl = `${pathToFileURL(linkFile).href}#exercice=3&indices=non`;
const fixtures = path.join(work, "fixtures");
fs.mkdirSync(fixtures);
for (const c of cases) {
  c.path = path.join(fixtures, c.file);
  fs.writeFileSync(c.path, c.bytes);
}
const downloads = path.join(work, "downloads");
fs.mkdirSync(downloads);

// The test's copy of the page runs recorder() first, just after the
// policy, which allows it by its hash: in every engine alike, a record of
// the status line's texts, and from the page's first line on, of what no
// driver reports in WebKit (its console, script errors, policy violations,
// requests, dialogs). The page's own script and policy are otherwise as
// built.
function withRecorder(page) {
  const script = `(${recorder})();`;
  const hash = `'sha256-${createHash("sha256").update(script).digest("base64")}'`;
  const policy = /<meta http-equiv="Content-Security-Policy" content="[^"]*script-src [^"]*">\n/.exec(page);
  if (!policy) throw new Error("the page has no policy with a script-src");
  const [at, end] = [policy.index, policy.index + policy[0].length];
  return page.slice(0, at) + policy[0].replace("script-src ", `script-src ${hash} `) + `<script>${script}</script>\n` + page.slice(end);
}

function recorder() {
  window.ballonTest = { etats: [], avances: [], stray: [] };
  const stray = (what) => window.ballonTest.stray.push(what);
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
  document.addEventListener("DOMContentLoaded", () => {
    const etat = document.getElementById("statut");
    new MutationObserver(() => window.ballonTest.etats.push(etat.textContent))
      .observe(etat, { childList: true, characterData: true, subtree: true });
    const avancement = document.getElementById("avancement");
    new MutationObserver(() => window.ballonTest.avances.push(avancement.value))
      .observe(avancement, { attributes: true, attributeFilter: ["value"] });
  });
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
  tab.doing = `waiting for the run on ${file} to end`;
  for (;;) {
    const { done, etat } = await tab.run((name) => {
      const etat = document.getElementById("statut").textContent;
      if (etat.startsWith("Impossible") || etat.includes("arrêté")) return { done: true, etat };
      const cadres = [...document.querySelectorAll(".cadre")];
      return { done: etat === `Terminé\u00a0: ${name} traité.` && cadres.every((c) => c.childElementCount > 0), etat };
    }, file);
    if (done) {
      tab.doing = "";
      return;
    }
    tab.doing = `waiting for the run on ${file} to end, the status "${etat}"`;
    if (Date.now() > end) throw new Error(`the run on ${file} not over in ${timeout / 1000} s: the status "${etat}"`);
    await sleep(100);
  }
}

async function choose(tab, c) {
  await tab.run(() => Object.assign(window.ballonTest, { etats: [], avances: [] }));
  tab.doing = `choosing ${c.file}`;
  await tab.choose(c.path);
  await settled(tab, c.file, c.slow ? RUN : STEP);
}

// What the page shows: the status and what it said on the way, the console
// text, the link and each frame.
function shown(tab, drawn = false) {
  return tab.run(async (drawn) => {
    const digest = async (bytes) =>
      [...new Uint8Array(await crypto.subtle.digest("SHA-256", bytes))].map((x) => x.toString(16).padStart(2, "0")).join("");
    const lien = document.querySelectorAll("#copie a[download]");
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
    // The section as lines, as enTexte() writes them (web/noyau/description.js).
    const cell = (e) => [...e.childNodes].map((n) => (n.nodeName === "MARK" ? `[${n.textContent}]` : n.textContent)).join("");
    const explication = [...document.querySelectorAll("#explication-contenu > *")].flatMap((e) => {
      if (e.matches("h3")) return [`### ${e.textContent}`];
      if (e.matches("table")) return [`[${e.caption.textContent}]`, ...[...e.rows].map((r) => `| ${[...r.cells].map(cell).join(" | ")} |`)];
      if (e.matches("dl")) return [...e.querySelectorAll("dt")].map((t) => `- ${t.textContent} | ${t.nextElementSibling.textContent}`);
      return [e.textContent];
    }).join("\n") + "\n";
    return {
      explication,
      etat: document.getElementById("statut").textContent,
      etats: window.ballonTest.etats,
      avances: window.ballonTest.avances,
      progress: document.getElementById("avancement").hidden ? "hidden" : "shown",
      log: document.querySelector('[role="log"]').textContent,
      links: lien.length,
      copy,
      copyText: document.getElementById("copie").textContent,
      texts: ["statut", "copie", "explication"].map((id) => document.getElementById(id).textContent).join("\n"),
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
  const typo = typography(got.texts);
  if (typo) d.push(`a plain space where French wants a non-breaking one: "${typo}"`);
  if (got.progress !== "hidden") d.push("the progress bar is still shown");
  if (worker && got.etats.includes(ON_THE_PAGE)) d.push("the program ran on the page, not in a worker");
  if (!worker && !got.etats.includes(ON_THE_PAGE)) d.push(`the page did not say that the program ran on it: ${got.etats.join(" | ")}`);
  // A long read says how far it has got.
  if (c.inPlace && !got.avances.some((v) => v > 0 && v < 1)) d.push(`no progress of the read: ${got.avances.join(" ")}`);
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
  // A picture that the browser is not meant to decode gets the words that
  // the test under Node holds for its first bytes, and no preview.
  const withheld = [c.bytes, want.copy.head].map((b) => sansApercu(new Uint8Array(b.subarray(0, OCTETS_POUR_DECIDER))));
  got.frames.forEach((f, i) => {
    if (empty[i] ? f !== EMPTY_SHOWN : withheld[i] ? f !== withheld[i] :
      f !== NOT_SHOWN && !(f.startsWith("picture ") && f.endsWith(names[i])))
      d.push(`frame ${i + 1} shows ${f}`);
  });
  if (c.noPreview && !got.frames.every((f) => f.includes(c.noPreview)))
    d.push(`the frames do not say "${c.noPreview}": ${got.frames.join(" | ")}`);
  got.pixels.forEach((differs, i) => {
    if (differs) d.push(`frame ${i + 1} is not the browser's own decoding of its file: its ${differs}`);
    if (differs === null && c.drawn) d.push(`frame ${i + 1} could not be set beside the browser's own decoding`);
  });
  return d;
}

// Where the section differs from what the page's explanation says of the
// native program's output: its first line that differs. A copy that the
// browser refused to keep cannot be read again, and the section says so.
function explained(got, c) {
  const want = section(facts(c, c.want, { kept: !c.note })).split("\n");
  const lines = got.explication.split("\n");
  const k = want.findIndex((line, i) => line !== lines[i]);
  if (k < 0 && lines.length === want.length) return [];
  const at = k < 0 ? want.length : k;
  return [`the section's line ${at + 1} is ${JSON.stringify(lines[at] ?? "(nothing)")}, not ${JSON.stringify(want[at] ?? "(nothing)")}`];
}

// The memory mappings of WebKitGTK's web process at each check, which Linux
// caps at vm.max_map_count (65,530 by default, where the process stops
// answering: docs/performance.md): the most of any web process under the
// engine's xvfb-run, before the check, after it and at its highest, sampled
// while it runs. A check whose peak passes the bound fails, and so does one
// where no count could be taken. stop() gives those failures, or "";
// said(), the figures.
const MAPPINGS_BOUND = 25_000; // a whole suite here peaks at 10,000 to 14,500, under load too
const MAPPINGS_EVERY = 100; // ms
function mappingsWatched() {
  if (engineName !== "webkit") return { stop: () => "", said: () => "" };
  const s = sampler(engine.pid, MAPPINGS_EVERY);
  const before = s.now();
  let after;
  return {
    stop() {
      after = s.now();
      s.stop();
      if (s.failure()) return s.failure();
      if (s.seen().length === 0) return `no WebKit web process under the engine (pid ${engine.pid}) to count the mappings of`;
      return s.peak() > MAPPINGS_BOUND ? `the web process reached ${s.peak()} memory mappings, above the bound of ${MAPPINGS_BOUND}` : "";
    },
    said: () => ` [mappings: ${before ?? "no web process"} before, ${after ?? "no web process"} after, ${s.peak()} at most]`,
  };
}

// A check: fn() gives its failures as a string, "" for none. One that
// throws fails, and what it says names where the page was; one whose web
// process passed the mappings' bound fails too. The browser is then made
// anew for the next checks, so that a page that has stopped answering, or
// a process near its limit, holds up no other.
async function check(name, fn, c = {}) {
  const started = Date.now();
  const took = () => `[${((Date.now() - started) / 1000).toFixed(1)} s]`;
  const mappings = mappingsWatched();
  let failure;
  let anew;
  try {
    const why = await fn();
    const over = mappings.stop();
    failure = [why, over].filter(Boolean).join("; ");
    anew = Boolean(over);
  } catch (e) {
    mappings.stop();
    // A driver's error may have no message: its name then says what it was.
    failure = `${e.name}${e.message ? `: ${e.message.split("\n")[0]}` : ""}${e.where ? ` (${e.where})` : ""}`;
    anew = true;
  }
  report(!failure, `${c.note ? `${name} (${c.note})` : name} ${took()}${mappings.said()}`, failure);
  if (anew) {
    note(`a new browser for the checks after "${name}"`);
    engine.kill();
    engine = await startEngine(engineName, engineOptions);
  }
}

// fn(tab) on a fresh load of `url`, the tab closed after it however it ends,
// its stray records kept but those that expected(record) says are the
// check's own.
async function withTab(url, fn, expected) {
  const tab = await engine.open(url);
  try {
    return await fn(tab);
  } catch (e) {
    if (tab.doing) e.where = `the page ${tab.hung ? "stopped answering" : "was"} ${tab.doing}`;
    throw e;
  } finally {
    await closeTab(tab, expected);
  }
}

// axe-core goes into a page once: run again and again, its 500 kB of
// source leave WebKitGTK's web process with ever more memory mappings
// (docs/performance.md), until none can be made.
async function axe(tab) {
  if (!await tab.run(() => typeof window.axe !== "undefined")) await tab.run(new Function(axeSource));
  const r = await tab.run((tags) => axe.run(document, { runOnly: { type: "tag", values: tags } }).then((r) => r.violations), AXE_TAGS);
  const v = r.map((x) => `${x.id} (${x.nodes.length})`);
  return v.length ? `violations: ${v.join(", ")}` : "";
}

const stray = []; // from every tab: requests beyond the page, policy violations, script errors, dialogs
const released = new Set(); // blob: URLs that the test itself tries after their release
async function closeTab(tab, expected = () => false) {
  const inPage = tab.hung ? [] : await tab.run(() => window.ballonTest.stray).catch(() => []);
  const tried = (s) => [...released].some((href) => s.includes(href));
  stray.push(...[...tab.stray, ...inPage].filter((s) => !expected(s) && !tried(s)));
  if (!tab.hung) await tab.close().catch(() => {}); // the browser gone with its page, say
}

const engineOptions = { work, downloads, step: STEP, run: RUN, note };
try {
  engine = await startEngine(engineName, engineOptions);
  for (const c of cases) c.want = runNative(native, c);

  const picture = { name: "balloon", file: "ballon-rouge.bmp", bytes: balloon(160, 200) };
  const striped = { name: "striped balloon", file: "ballon-raye.bmp", bytes: balloon(161, 200) };
  for (const c of [picture, striped]) {
    c.path = path.join(fixtures, c.file);
    fs.writeFileSync(c.path, c.bytes);
    c.want = runNative(native, c);
  }
  const five = cases.find((x) => x.file === "cinq.BMP");
  const largest = cases.at(-1);
  if (engineName === "webkit")
    note("a worker of a page opened from disk may read no file: the page reads each one and hands its bytes over");

  // With the keyboard alone: Tab to the input, Space for the file chooser,
  // Tab past the controls between (the sample buttons) to the link, Enter:
  // the file saved is the copy.
  await check("with the keyboard alone: choose, run and download", () => withTab(pageUrl, async (tab) => {
    await tab.key("Tab");
    const focused = await tab.run(() => document.activeElement.id);
    if (focused !== "fichier") return `Tab first reaches "${focused}", not the file input`;
    await tab.chooseWithKeyboard(picture.path);
    await settled(tab, picture.file);
    const passed = []; // what each Tab reached: the link's download name, or the element
    while (passed.at(-1) !== "ballon_jaune.BMP") {
      if (passed.length === 20) return `20 Tabs after the input reach no download link, but ${passed.join(", ")}`;
      await tab.key("Tab");
      passed.push(await tab.run(() => document.activeElement.getAttribute("download") ?? document.activeElement.outerHTML.slice(0, 40)));
    }
    await tab.key("Enter");
    const saved = await downloaded(downloads, "ballon_jaune.BMP");
    return sha256(fs.readFileSync(saved)) === picture.want.copy.sha256 ? "" : "the saved file is not the program's copy";
  }));

  await check("axe-core before a run: no WCAG 2.1 A/AA violation", () => withTab(pageUrl, axe));
  await check("the page states the program's memory as the tests take it", () => withTab(pageUrl, async (tab) => {
    const { text, maximale } = await tab.run(() => {
      const memoire = document.getElementById("memoire");
      return { text: memoire.textContent, maximale: memoire.dataset.maximale };
    });
    return text === PAGE_MEMORY.text && maximale === String(PAGE_MEMORY.bytes) ? "" :
      `it says ${text} and gives its script ${maximale} bytes, where the tests take ${PAGE_MEMORY.bytes} bytes (${PAGE_MEMORY.text})`;
  }));

  // Each fixture chosen in the file input. On the largest, "Tous les octets"
  // (tests/browser/octets.mjs) holds few cells wherever it is scrolled.
  for (const c of cases) {
    const name = `${c.name} (${c.bytes.length} bytes)${c === largest ? ", at most 2,000 cells in the document" : ""}`;
    await check(name, () => withTab(pageUrl, async (tab) => {
      await choose(tab, c);
      const got = await shown(tab, c.drawn);
      const d = [...differences(got, c.want, c), ...explained(got, c), ...await octets.gridShown(tab, c, { kept: !c.note })];
      if (c === largest) d.push(...await octets.fewCells(tab, c.bytes.length));
      if (c.noPreview) { // and the page still answers
        await choose(tab, five);
        d.push(...differences(await shown(tab, five.drawn), five.want, five).map((x) => `then on ${five.file}: ${x}`));
      }
      return d.join("; ");
    }), c);
  }

  // "Tous les octets" on a small picture.
  await check("a click on a known pixel of each picture selects its bytes", () => withTab(pageUrl, async (tab) => {
    await choose(tab, five);
    return (await octets.pixelsClicked(tab, { width: 5, height: 3 }, [2, 1])).join("; ");
  }));
  await check("the explanation's field and group select their bytes", () => withTab(pageUrl, async (tab) => {
    await choose(tab, five);
    return (await octets.fieldsChosen(tab, 54)).join("; ");
  }));
  await check("the keyboard in the grid: Ctrl+End to the last byte, Ctrl+Home, Tab, \"Aller à l'octet\"",
    () => withTab(pageUrl, async (tab) => {
      await choose(tab, five);
      return (await octets.keyboardThrough(tab, five.bytes.length)).join("; ");
    }));

  // A new choice ends the run going on: only the second file's run shows.
  // The first under another name: the same file chosen again is no change.
  const big = { file: "grande-bis.bmp", path: path.join(fixtures, "grande-bis.bmp") };
  fs.linkSync(largest.path, big.path);
  await check("a file chosen during a run ends that run", () => withTab(pageUrl, async (tab) => {
    tab.doing = `choosing ${big.file}`;
    await tab.choose(big.path);
    tab.doing = `waiting for the run on ${big.file} to start`;
    await tab.run(() => new Promise((resolve) => {
      const wait = () => (document.getElementById("statut").textContent.startsWith("Le programme") ? resolve() : setTimeout(wait, 10));
      wait();
    }));
    // From the second choice on, only its run may speak: a run of the
    // first left going would go on saying how far it has read.
    await tab.run(() => document.getElementById("fichier").addEventListener("change", () => (window.ballonTest.etats = []),
      { capture: true, once: true }));
    await choose(tab, picture);
    const got = await shown(tab);
    const d = differences(got, picture.want, picture);
    const stale = got.etats.filter((e) => e.includes(big.file));
    if (stale.length) d.push(`the first run went on: ${stale.join(" | ")}`);
    return d.join("; ");
  }));

  // A second run shows nothing of the first, and frees its copy.
  await check("two runs in a row on one page load", () => withTab(pageUrl, async (tab) => {
    await choose(tab, cases[2]);
    const first = await shown(tab);
    await choose(tab, picture);
    const d = differences(await shown(tab), picture.want, picture);
    released.add(first.copy.href);
    const old = await tab.run((href) => fetch(href).then(() => "still there", () => "released"), first.copy.href);
    if (old !== "released") d.push("the first copy's blob: URL is still there");
    return d.join("; ");
  }));

  await check("the four samples, two with the keyboard: make_sample's bytes, run as a chosen file", () => withTab(pageUrl, async (tab) =>
    (await samplesTaken(tab, { makeSample: path.resolve(makeSampleArg), native, after: five, choose, settled, shown, differences,
      explained, released, step: STEP })).join("; ")));

  // "Exercices" (exercices.mjs), then axe-core with the section open.
  await check("the exercises with the keyboard, each kind wrong then right; no WCAG 2.1 A/AA violation with them open",
    () => withTab(pageUrl, async (tab) => {
      fs.mkdirSync(outDir, { recursive: true });
      const d = await exercisesByKeyboard(tab, { native, sample: nativeSample(path.resolve(makeSampleArg), 161), settled, step: STEP,
        shot: path.join(outDir, "exercices.png") });
      const violations = await axe(tab);
      return [...d, ...(violations ? [`with the section open, ${violations}`] : [])].join("; ");
    }));
  await check("a link to one exercise opens it alone, without hints", () => withTab(linkUrl, async (tab) =>
    (await linkToOne(tab, { step: STEP })).join("; ")));
  await check('"Vérifier ma copie" with the keyboard: a right copy, a wrong one named at its byte; no WCAG 2.1 A/AA violation',
    () => withTab(pageUrl, async (tab) => {
      const d = await copiesChecked(tab, { sample: nativeSample(path.resolve(makeSampleArg), 161), dir: path.join(work, "copies"),
        settled, step: STEP });
      const violations = await axe(tab);
      return [...d, ...(violations ? [violations] : [])].join("; ");
    }));

  // The section on a striped picture, 161 pixels wide, for the README; then
  // the page on the balloon.
  await check("after a run: the screenshots and no WCAG 2.1 A/AA violation", () => withTab(pageUrl, async (tab) => {
    fs.mkdirSync(outDir, { recursive: true });
    await choose(tab, striped);
    await tab.screenshotOf("#explication", path.join(outDir, "explication.png"));
    await octets.aPixelChosen(tab); // the grid open, a byte chosen
    await tab.screenshotOf("#octets .grille-cadre", path.join(outDir, "octets.png"));
    const first = await axe(tab);
    await choose(tab, picture);
    // From the page's top to the pictures: the choice, the console, the copy.
    await tab.resize(1000, 1720);
    await tab.run(() => window.scrollTo(0, 0));
    await tab.screenshot(path.join(outDir, "page.png"));
    await tab.resize(1000, 800);
    return [first, await axe(tab)].filter(Boolean).join("; ");
  }));

  await check("on a phone's width (360 px) nothing scrolls sideways, after a run", () => withTab(pageUrl, async (tab) => {
    await choose(tab, striped);
    await tab.resize(360, 740);
    const { inner, wide } = await tab.run(() => ({ inner: innerWidth, wide: document.documentElement.scrollWidth }));
    if (inner > 360) note(`its window is ${inner} px wide at the narrowest: checked at that width`);
    await tab.resize(1000, 800);
    return wide > inner ? `the page is ${wide} px wide in a window of ${inner}` : "";
  }));

  // "Pas à pas" (pas_a_pas.mjs); the screenshot for the README.
  const o = { choose, axe, step: STEP };
  for (const c of cases.filter((x) => ["cinq.BMP", "court.bmp", "taille-2g.bmp", "vide.bmp"].includes(x.file)))
    await check(`"Pas à pas": ${c.name}, stepped to its end with the keyboard`, () => withTab(pageUrl, (tab) => stepThrough(tab, c, o)));
  await check('"Pas à pas": the balloon stepped to its end, then again after "Recommencer"', () => withTab(pageUrl, async (tab) =>
    [await stepThrough(tab, picture, { ...o, shot: { after: "colorer_image", file: path.join(outDir, "pas-a-pas.png") } }),
      await restart(tab, picture, o)].filter(Boolean).join("; ")));
  await check('"Pas à pas": a new choice ends the stepped run', () => withTab(pageUrl, (tab) => newChoice(tab, cases[3], cases[0], o)));

  await check("a file dropped on the page", () => withTab(pageUrl, async (tab) => {
    const c = cases[1];
    await tab.run(() => (window.ballonTest.etats = []));
    await tab.drop(c);
    await settled(tab, c.file);
    return differences(await shown(tab), c.want, { ...c, drawn: false }).join("; ");
  }));

  // A policy without worker-src: the program runs on the page, as it did
  // before its worker, and the page says so.
  const refusal = (s) => /worker/i.test(s); // the refusal itself
  await check("where the policy refuses a worker, the program runs on the page", () => withTab(noWorkerUrl, async (tab) => {
    await choose(tab, cases[2]);
    return differences(await shown(tab, true), cases[2].want, cases[2], { worker: false }).join("; ");
  }, refusal));
  await check('"Pas à pas" where the policy refuses a worker: on the page', () =>
    withTab(noWorkerUrl, (tab) => stepThrough(tab, cases[3], o), refusal));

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
