// Times the page on one picture in each browser engine, each run beside a dd
// through one whole-file buffer in the same round, on a fresh load of the page:
// - the seconds from the choice of the file to the download link, measured
//   inside the page;
// - the longest gap between two ticks of a 50 ms timer on the page's thread,
//   from the choice until the page says "Terminé";
// - the memory of the browser above its idle: the resident sizes of all its
//   processes, summed, sampled every 100 ms: its peak from the choice until
//   the page says "Terminé", and its most in the second after, while both
//   pictures are shown;
// - then, in the section "Tous les octets", the seconds from Ctrl+End to the
//   last byte of the file shown, focused and described, plus those from
//   Ctrl+Home back to the first, measured inside the page, and the longest
//   gap between two ticks of a 50 ms timer on the page's thread meanwhile.
//
//   node bench/page.mjs PAGE_HTML PICTURE [ROUNDS] [ENGINE...] [--exercices]
//
// With --exercices, the section "Exercices" is open: the page waits after
// the choice, and the run starts at "Lancer le programme".
// ENGINE is chromium, firefox or webkit (all three unless given); ROUNDS is 3
// unless given. Prints one line per run, then the medians of each engine:
// the page's time over the dd's of its pair, the gap, both memories over
// the picture's size, and the jump through the bytes and its gap. The engines are those of tests/browser/engines.mjs, with
// the browser test's packages: run `npm ci` in tests/browser, or point
// NODE_PATH at the node_modules of such an install.
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { pathToFileURL } from "node:url";
import { ENGINES, missing, sleep, startEngine } from "../tests/browser/engines.mjs";

const args = process.argv.slice(2);
const exercises = args.includes("--exercices");
const [pageArg, picture, roundsArg = "3", ...chosen] = args.filter((a) => a !== "--exercices");
const rounds = Number(roundsArg);
const engines = chosen.length ? chosen : ENGINES;
if (!picture || !(rounds >= 1) || engines.some((e) => !ENGINES.includes(e))) {
  console.error(`usage: node bench/page.mjs PAGE_HTML PICTURE [ROUNDS] [${ENGINES.join("|")}...] [--exercices]`);
  process.exit(2);
}
for (const e of engines) {
  const lacking = missing(e);
  if (lacking) {
    console.error(`${e}: ${lacking}`);
    process.exit(1);
  }
}
const LIMIT = 300_000; // ms for one run, far beyond what a 256 MiB picture takes
const size = fs.statSync(picture).size;
const pageUrl = pathToFileURL(path.resolve(pageArg)).href;
const work = fs.mkdtempSync(path.join(os.tmpdir(), "ballon-bench-"));

// The processes of `root`: itself and all its descendants.
function family(root) {
  const parent = new Map();
  for (const p of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(p)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${p}/stat`, "utf8");
      parent.set(Number(p), Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]));
    } catch {
      // gone meanwhile
    }
  }
  return [...parent.keys()].filter((pid) => {
    let up = pid;
    while (up > 1 && up !== root) up = parent.get(up) ?? 0;
    return up === root;
  });
}

// Their resident bytes, sampled every 100 ms, the family found anew each
// second: walking all of /proc at each sample would take from the browser
// the time that is being measured.
const PAGE = 4096;
function sampler(root) {
  let pids = family(root);
  let peak = 0;
  let at = 0;
  const sample = () => {
    if (++at % 10 === 0) pids = family(root);
    let total = 0;
    for (const pid of pids) {
      try {
        total += Number(fs.readFileSync(`/proc/${pid}/statm`, "utf8").split(" ")[1]) * PAGE;
      } catch {
        // gone meanwhile
      }
    }
    peak = Math.max(peak, total);
    return total;
  };
  const timer = setInterval(sample, 100);
  return { now: sample, peak: () => peak, stop: () => clearInterval(timer) };
}

function dd() {
  const start = process.hrtime.bigint();
  const r = spawnSync("dd", [`if=${picture}`, `of=${path.join(work, "copy")}`, "bs=512M", "count=1", "iflag=fullblock", "status=none"],
    { stdio: ["ignore", "ignore", "inherit"] });
  if (r.status !== 0) throw new Error(`dd failed: ${r.error ?? r.status}`);
  const seconds = Number(process.hrtime.bigint() - start) / 1e9;
  fs.rmSync(path.join(work, "copy"));
  return seconds;
}

// In the page before the choice: the clock starts at the change event,
// caught before the page's own handler, and stops at the link's arrival; the
// timer keeps the longest gap between its ticks until "Terminé".
// With the exercises open, the clock starts again at "Lancer le
// programme", and the timer goes on from the choice.
function watch() {
  const b = (window.ballonBench = { gap: 0 });
  let tick = null;
  const start = () => {
    b.debut = performance.now();
    if (tick) return;
    let last = b.debut;
    tick = setInterval(() => {
      const now = performance.now();
      b.gap = Math.max(b.gap, now - last);
      last = now;
      if (b.termine) clearInterval(tick);
    }, 50);
  };
  window.addEventListener("change", start, true);
  document.addEventListener("click", (e) => e.target.id === "exercices-lancer" && start(), true);
  new MutationObserver(() => {
    if (document.querySelector("#copie a[download]") && !b.fin) b.fin = performance.now();
  }).observe(document.getElementById("copie"), { childList: true });
  new MutationObserver(() => {
    if (document.getElementById("statut").textContent.startsWith("Terminé")) b.termine = true;
  }).observe(document.getElementById("statut"), { childList: true, characterData: true, subtree: true });
}

// In the page once the run is over: from the first Ctrl+End or Ctrl+Home
// on, the longest gap between two ticks of a 50 ms timer; for each, the
// seconds until the focused cell shows its byte and #octet-choisi says
// which byte it is.
function watchJump() {
  const j = (window.ballonSaut = { gap: 0, fois: [] });
  let debut = null;
  let last = null;
  document.addEventListener("keydown", (e) => {
    if (!e.ctrlKey || (e.key !== "End" && e.key !== "Home")) return;
    debut = performance.now();
    if (last !== null) return;
    last = debut;
    setInterval(() => {
      const now = performance.now();
      j.gap = Math.max(j.gap, now - last);
      last = now;
    }, 50);
  }, true);
  const shown = () => {
    const cell = document.activeElement;
    if (debut === null || cell?.dataset?.octet === undefined || cell.firstChild.textContent === "··") return;
    const octet = Number(cell.dataset.octet);
    if (!document.getElementById("octet-choisi").textContent.includes(`(0x${octet.toString(16).toUpperCase().padStart(2, "0")})`)) return;
    j.fois.push({ octet, seconds: (performance.now() - debut) / 1000 });
    debut = null;
  };
  new MutationObserver(shown).observe(document.getElementById("octets"),
    { subtree: true, childList: true, characterData: true, attributes: true });
}

// Ctrl+End to the last of `size` bytes and Ctrl+Home back, pressed as a
// person would, the focus on the grid: the seconds of both, and the gap.
async function jump(tab, size) {
  await tab.run(watchJump);
  await tab.run(() => document.querySelector('#octets [role="gridcell"][tabindex="0"]').focus());
  for (const [n, [key, octet]] of [["Control+End", size - 1], ["Control+Home", 0]].entries()) {
    await tab.key(key);
    let j;
    for (const end = Date.now() + LIMIT; Date.now() < end; await sleep(100)) {
      j = await tab.run(() => window.ballonSaut);
      if (j.fois.length > n) break;
    }
    if (j.fois[n]?.octet !== octet) throw new Error(`${key} reached ${JSON.stringify(j.fois[n])}, not byte ${octet}`);
  }
  const j = await tab.run(() => window.ballonSaut);
  return { jump: j.fois[0].seconds + j.fois[1].seconds, jumpGap: j.gap / 1000 };
}

async function run(engine) {
  const tab = await engine.open(pageUrl);
  await tab.run(watch);
  await sleep(1000); // the load settles
  const memory = sampler(engine.pid);
  const idle = memory.now();
  if (exercises) await tab.run(() => document.getElementById("exercices-ouvrir").click());
  await tab.choose(picture);
  if (exercises) {
    for (const end = Date.now() + LIMIT; ; await sleep(100)) {
      if (await tab.run(() => document.getElementById("exercices-lancer") !== null && document.getElementById("ex-1-taille") !== null)) break;
      if (Date.now() > end) throw new Error(`no "Lancer le programme" in ${LIMIT / 1000} s`);
    }
    await tab.run(() => document.getElementById("exercices-lancer").click());
  }
  let state;
  for (const end = Date.now() + LIMIT; Date.now() < end; await sleep(200)) {
    state = await tab.run(() => window.ballonBench);
    if (state.termine) break;
  }
  const peak = memory.peak();
  let shown = 0;
  for (const end = Date.now() + 1000; Date.now() < end; await sleep(100)) shown = Math.max(shown, memory.now());
  memory.stop();
  if (!state?.termine) throw new Error(`no "Terminé" in ${LIMIT / 1000} s`);
  if (!state.fin) throw new Error("the run ended with no download link");
  const through = await jump(tab, size);
  await tab.close();
  return { page: (state.fin - state.debut) / 1000, gap: state.gap / 1000, peak: Math.max(peak, shown) - idle, shown: shown - idle,
    ...through };
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};
const MiB = 2 ** 20;
const results = Object.fromEntries(engines.map((e) => [e, []]));
const started = [];
try {
  for (const name of engines) {
    const dir = path.join(work, name);
    fs.mkdirSync(dir);
    started.push(await startEngine(name, { work: dir, downloads: dir, step: 30_000, run: LIMIT, note: () => {} }));
  }
  for (let r = 1; r <= rounds; r++) {
    for (const [i, name] of engines.entries()) {
      const ddSeconds = dd();
      const x = await run(started[i]);
      results[name].push({ ...x, dd: ddSeconds });
      console.log(`run ${name} ${r}: page ${x.page.toFixed(3)} s, dd ${ddSeconds.toFixed(3)} s, ` +
        `longest gap ${x.gap.toFixed(3)} s, memory above idle: peak ${(x.peak / MiB).toFixed(0)} MiB, ` +
        `both pictures shown ${(x.shown / MiB).toFixed(0)} MiB, ` +
        `jump to the last byte and back ${x.jump.toFixed(3)} s, longest gap meanwhile ${x.jumpGap.toFixed(3)} s`);
    }
  }
} finally {
  for (const e of started) await e.close().catch(() => {});
  fs.rmSync(work, { recursive: true, force: true });
}
console.log(`\nPicture: ${size} bytes (${(size / MiB).toFixed(1)} MiB); medians of ${rounds} runs each:`);
for (const name of engines) {
  const x = results[name];
  console.log(`${name}: page ${median(x.map((y) => y.page)).toFixed(3)} s, ` +
    `page / dd ${median(x.map((y) => y.page / y.dd)).toFixed(2)}, ` +
    `longest gap ${median(x.map((y) => y.gap)).toFixed(3)} s (at most ${Math.max(...x.map((y) => y.gap)).toFixed(3)} s), ` +
    `memory above idle: peak ${(median(x.map((y) => y.peak)) / size).toFixed(2)} times the picture, ` +
    `both pictures shown ${(median(x.map((y) => y.shown)) / size).toFixed(2)} times, ` +
    `jump to the last byte and back ${median(x.map((y) => y.jump)).toFixed(3)} s, ` +
    `longest gap meanwhile ${median(x.map((y) => y.jumpGap)).toFixed(3)} s (at most ${Math.max(...x.map((y) => y.jumpGap)).toFixed(3)} s)`);
}
