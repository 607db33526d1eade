// Drives the page in WebKitGTK (Safari's engine) round after round on a
// machine kept busy, through the sequences where its page has been seen to
// stop answering: "Pas à pas", a new choice during a run, the page without a
// worker. Meanwhile it counts the memory mappings of WebKit's web process.
// Not run in CI.
//
//   node bench/stress_webkit.mjs PAGE_HTML ROUNDS [--load N]
//
// N busy processes (one per core unless given) load the CPU while it runs.
// Each round prints its number, its seconds, the peak count of mappings
// (lines of /proc/PID/maps) of the web process(es), their pids, and whether
// they are those of the round before. Where the page stops answering, the
// script says where, counts the mappings, saves gdb's backtraces of each web
// process in its work folder, and goes on in a new engine. At the end: the
// rounds, hangs, crashes, the highest and the median peak, vm.max_map_count;
// exit status 1 on any hang, crash or error. The engine is that of
// tests/browser/engines.mjs: NODE_PATH names the node_modules of an
// `npm ci` of tests/browser's package-lock.json (bench/with_browsers.sh does
// it).
import { spawn, spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { pathToFileURL } from "node:url";
import { missing, sleep, startEngine } from "../tests/browser/engines.mjs";
import { family, mappingsOf, sampler as samplerOf, webProcesses as webProcessesOf } from "../tests/browser/mappings.mjs";
import { bmp24 } from "../tests/page/fixtures.mjs";
import { STAGES } from "../tests/page/pas_a_pas.mjs";

const args = process.argv.slice(2);
const loadAt = args.indexOf("--load");
const load = loadAt < 0 ? os.availableParallelism() : Number(args.splice(loadAt, 2)[1]);
const [pageArg, roundsArg] = args;
const rounds = Number(roundsArg);
if (!pageArg || !Number.isInteger(rounds) || rounds < 1 || !Number.isInteger(load) || load < 0) {
  console.error("usage: node bench/stress_webkit.mjs PAGE_HTML ROUNDS [--load N]");
  process.exit(2);
}
const lacking = missing("webkit");
if (lacking) {
  console.error(`webkit: ${lacking}`);
  process.exit(1);
}

const STEP = 30_000; // ms for a load; the engine gives a run in the page twice that
const STATE = 60_000; // ms for the page to reach a state
const SAMPLE = 75; // ms between two counts of the mappings
const LAST = `Étape ${STAGES.length} sur ${STAGES.length}`;

const work = fs.mkdtempSync(path.join(os.tmpdir(), "ballon-stress-"));
const site = path.join(work, "site");
const fixtures = path.join(work, "fixtures");
const downloads = path.join(work, "downloads");
for (const d of [site, fixtures, downloads]) fs.mkdirSync(d);
const kept = []; // gdb's outputs, which outlive the run

// ---- The load, and the end of everything we started however the script ends.

// A busy child stops by itself once it has been handed to another parent:
// this script killed outright leaves no load behind.
const BUSY = "const f = require('fs'), up = () => f.readFileSync('/proc/self/stat', 'latin1').split(') ')[1].split(' ')[1];" +
  "const p = up(); for (let i = 1; ; i++) if ((i & 0x3ffffff) === 0 && up() !== p) break;";
const busy = Array.from({ length: load }, () => spawn(process.execPath, ["-e", BUSY], { stdio: "ignore" }));

let engine = null;
// The engine's processes, by pid: its process group may not hold the web
// processes that WebKit sandboxes.
function killEngine() {
  if (!engine) return;
  const pids = family(engine.pid).map((p) => p.pid);
  engine.kill();
  for (const pid of pids) {
    try {
      process.kill(pid, "SIGKILL");
    } catch {
      // gone already
    }
  }
  engine = null;
}
process.on("exit", () => {
  for (const b of busy) b.kill("SIGKILL");
  killEngine();
  for (const d of [site, fixtures, downloads]) fs.rmSync(d, { recursive: true, force: true });
  if (!kept.length) fs.rmSync(work, { recursive: true, force: true });
});
for (const signal of ["SIGINT", "SIGTERM", "SIGHUP"]) process.on(signal, () => process.exit(1));

// ---- The pages and the pictures.

const pageFile = path.join(site, "ballon_jaune.html");
fs.copyFileSync(pageArg, pageFile);
const html = fs.readFileSync(pageFile, "utf8");
if (!html.includes("worker-src blob:; ")) throw new Error("the page's policy has no worker-src blob:");
const noWorkerFile = path.join(site, "sans_travailleur.html");
fs.writeFileSync(noWorkerFile, html.replace("worker-src blob:; ", ""));
const [pageUrl, noWorkerUrl] = [pageFile, noWorkerFile].map((f) => pathToFileURL(f).href);

// Two names for the small picture: the file chosen again is no change.
const picture = (file, bytes) => {
  const p = path.join(fixtures, file);
  fs.writeFileSync(p, bytes);
  return { file, path: p, size: bytes.length };
};
const small = picture("cinq.bmp", bmp24(5, 3));
const other = picture("cinq-bis.bmp", bmp24(5, 3));
const medium = picture("moyen.bmp", bmp24(1024, 1024)); // 3 MiB
const large = picture("grande.bmp", bmp24(4094, 5463)); // 64 MiB, whose read takes a while

// ---- WebKit's web processes and their mappings.

const webProcesses = () => (engine ? webProcessesOf(engine.pid) : []);
const sampler = () => (engine ? samplerOf(engine.pid, SAMPLE) :
  { now: () => null, peak: () => 0, seen: () => [], failure: () => null, stop: () => {} });

// ---- Steps, each waiting for the state that it leads to.

let where = ""; // the sequence and step going on, for a hang's report
let current = null; // the tab last opened

// Polls `fn` in the page until it gives a truthy value, which it returns.
async function until(tab, what, fn, ...a) {
  where = what;
  const end = Date.now() + STATE;
  for (;;) {
    const got = await tab.run(fn, ...a);
    if (got) return got;
    if (Date.now() > end) throw new Error(`${what}: not so after ${STATE / 1000} s`);
    await sleep(100);
  }
}
async function choose(tab, seq, c) {
  where = `${seq}: choose ${c.file}`;
  await tab.choose(c.path);
}
async function click(tab, seq, id) {
  where = `${seq}: click #${id}`;
  await tab.run((x) => document.getElementById(x).click(), id);
}
// The run over, or a failure that the page states.
async function done(tab, seq, c) {
  const want = `Terminé\u00a0: ${c.file} traité.`;
  const got = await until(tab, `${seq}: "Terminé" for ${c.file}`, () => {
    const etat = document.getElementById("statut").textContent;
    return etat.startsWith("Terminé") || etat.startsWith("Impossible") || etat.includes("arrêté") ? etat : "";
  });
  if (got !== want) throw new Error(`${seq}: the page says "${got}", not "${want}"`);
}
const ready = (tab, seq, c) => until(tab, `${seq}: "Pas à pas" ready for ${c.file}`, (name) =>
  !document.getElementById("pas-suivant").disabled && document.getElementById("pas-contenu").textContent.includes(name), c.file);
const stage = (tab, seq, text) => until(tab, `${seq}: #pas-statut "${text}…"`, (t) =>
  document.getElementById("pas-statut").textContent.startsWith(t), text);
async function open(seq, url) {
  where = `${seq}: open ${path.basename(url)}`;
  const tab = (current = await engine.open(url));
  await until(tab, `${seq}: ${path.basename(url)} loaded`, () => document.getElementById("fichier") !== null);
  return tab;
}

// One round: the sequences a to e, on fresh loads of the page.
async function round(r) {
  let tab = await open("start", pageUrl);
  r.start = webProcesses();
  // a. A plain run.
  await choose(tab, "a", small);
  await done(tab, "a", small);
  // b. A stepped run ended by a new choice.
  await choose(tab, "b", medium);
  await ready(tab, "b", medium);
  await click(tab, "b", "pas-suivant");
  await stage(tab, "b", "Étape 1 sur");
  await choose(tab, "b", other);
  await done(tab, "b", other);
  await ready(tab, "b", other);
  // c. A stepped run to its end, stage by stage, then "Recommencer" and "Tout exécuter".
  await choose(tab, "c", medium);
  await done(tab, "c", medium);
  await ready(tab, "c", medium);
  for (let k = 1; k <= STAGES.length; k++) {
    await click(tab, "c", "pas-suivant");
    await stage(tab, "c", `Étape ${k} sur`);
  }
  await click(tab, "c", "pas-recommencer");
  await until(tab, "c: #pas-statut empty", () => document.getElementById("pas-statut").textContent === "");
  await click(tab, "c", "pas-tout");
  await stage(tab, "c", LAST);
  // d. A new choice while the page reads the large file for the worker,
  // caught in the page itself: a poll through the driver could miss it.
  await choose(tab, "d", large);
  where = `d: reading ${large.file}`;
  const reading = await tab.run((name, limit) => new Promise((resolve) => {
    const end = performance.now() + limit;
    const wait = () => {
      const etat = document.getElementById("statut").textContent;
      if (etat.startsWith(`Lecture de ${name}`) || etat.startsWith("Le programme")) resolve(etat);
      else if (performance.now() > end) resolve("");
      else setTimeout(wait, 10);
    };
    wait();
  }), large.file, STATE - 10_000);
  if (!reading) throw new Error(`d: the read of ${large.file}: not so after ${(STATE - 10_000) / 1000} s`);
  await choose(tab, "d", small);
  await done(tab, "d", small);
  // e. The page without a worker, where the program runs on the page itself.
  tab = await open("e", noWorkerUrl);
  await choose(tab, "e", medium);
  await done(tab, "e", medium);
  await ready(tab, "e", medium);
  await click(tab, "e", "pas-tout");
  await stage(tab, "e", LAST);
  tab = await open("e: back", pageUrl);
  return tab;
}

// ---- A hang: where, the mappings, the web processes' threads.

function diagnose(r) {
  console.log(`  round ${r.n}: stopped at ${where}`);
  for (const pid of webProcesses()) {
    const file = path.join(work, `gdb-round${r.n}-${pid}.txt`);
    const gdb = spawnSync("gdb", ["-p", String(pid), "-batch", "-iex", "set debuginfod enabled off", "-ex", "thread apply all bt"],
      { encoding: "utf8", maxBuffer: 256 * 2 ** 20, timeout: 300_000 });
    fs.writeFileSync(file, `${gdb.stdout ?? ""}${gdb.stderr ?? ""}`);
    kept.push(file);
    const lines = (gdb.stdout ?? "").split("\n");
    // Without debugging symbols libpas's functions are "??": a scavenger
    // may still show in the threads' names.
    const threads = lines.filter((l) => /^Thread \d+ /.test(l));
    const named = threads.filter((l) => /scaveng/i.test(l)).map((l) => /"(.*)"\)/.exec(l)?.[1]);
    const frames = lines.filter((l) => /^#\d+ /.test(l) && /madvise|pas_|scavenge/i.test(l));
    const names = [...new Set(frames.map((l) => / in (\S+)/.exec(l)?.[1] ?? /^#\d+\s+(\S+)/.exec(l)[1]))];
    console.log(`  web process ${pid}: ${mappingsOf(pid)} maps, ${threads.length} threads` +
      `${named.length ? ` (${named.length} named like a scavenger: ${[...new Set(named)].join(", ")})` : ""}, ` +
      `${frames.length} frames with madvise/pas_/scavenge${names.length ? ` (${names.slice(0, 8).join(", ")})` : ""}` +
      `${gdb.status === 0 ? "" : `; gdb: ${gdb.error?.message ?? `exit ${gdb.status}`}`}; gdb's output in ${file}`);
  }
}

// ---- The rounds.

const maxMapCount = Number(fs.readFileSync("/proc/sys/vm/max_map_count", "utf8"));
const note = (text) => console.log(`note: webkit: ${text}`);
// A second try after a pause: a new engine may fail to start on a busy machine.
const newEngine = () => startEngine("webkit", { work, downloads, step: STEP, run: STATE, note })
  .catch(async (e) => {
    console.log(`note: the engine did not start (${e.message.split("\n")[0]}): once more`);
    await sleep(5000);
    return startEngine("webkit", { work, downloads, step: STEP, run: STATE, note });
  });
console.log(`${rounds} rounds on ${path.resolve(pageArg)}, ${load} busy processes on ${os.availableParallelism()} cores, ` +
  `vm.max_map_count ${maxMapCount}, work folder ${work}`);

let hangs = 0;
let crashes = 0;
let errors = 0;
const peaks = [];
let before = null; // the web processes at the end of the round before
const began = Date.now();
engine = await newEngine();
for (let n = 1; n <= rounds; n++) {
  const r = { n, start: [] };
  const t0 = Date.now();
  const s = sampler();
  let failure = null;
  current = null;
  try {
    await round(r);
  } catch (e) {
    failure = e;
  }
  s.stop();
  const now = webProcesses();
  // A crash: the web process gone or replaced, or MiniBrowser's page for it
  // (asked briefly: a page that has hung would not answer).
  const crashPage = current && await Promise.race([
    current.run(() => document.body?.textContent.includes("WebProcess CRASHED")).catch(() => false), sleep(5000)]);
  const replaced = r.start.length > 0 && ((before && r.start.join() !== before.join()) || now.join() !== r.start.join());
  let outcome = "ok";
  if (crashPage || replaced) {
    outcome = "CRASH";
    crashes++;
  } else if (failure && /no answer|not so after/.test(failure.message)) {
    outcome = "HANG";
    hangs++;
  } else if (failure) {
    outcome = "ERROR";
    errors++;
  }
  peaks.push(s.peak());
  const was = before ? (r.start.join() === before.join() ? "same pid" : `new pid (was ${before.join(",") || "none"})`) : "new engine";
  console.log(`round ${n} ${((Date.now() - t0) / 1000).toFixed(1)} s, peak maps ${s.peak()}, web ${s.seen().join(",") || "none"}` +
    ` (${was}${now.join() !== r.start.join() ? `, now ${now.join(",") || "none"}` : ""}): ${outcome}` +
    `${failure ? ` at ${where}: ${failure.message.split("\n")[0]}` : ""}`);
  if (outcome === "HANG") diagnose(r);
  if (failure) {
    killEngine();
    engine = await newEngine();
    before = null;
  } else {
    before = now;
  }
}
await engine.close().catch(() => {});
killEngine();

const sorted = [...peaks].sort((a, b) => a - b);
const median = sorted.length % 2 ? sorted[(sorted.length - 1) / 2] : (sorted[sorted.length / 2 - 1] + sorted[sorted.length / 2]) / 2;
const minutes = (Date.now() - began) / 60_000;
console.log(`${rounds} rounds in ${minutes.toFixed(1)} min (${(rounds / minutes).toFixed(2)} a minute): ${hangs} hangs, ` +
  `${crashes} crashes, ${errors} errors; peak maps ${sorted.at(-1)} at most, median ${median}; vm.max_map_count ${maxMapCount}`);
if (kept.length) console.log(`gdb's outputs kept in ${work}`);
process.exit(hangs || crashes || errors ? 1 : 0);
