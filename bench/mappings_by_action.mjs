// Which actions grow the memory mappings of WebKitGTK's web process: the
// page's own (a run, a stepped run, "Tout exécuter", a 64 MiB picture) and
// the browser test's (a screenshot, axe-core, scripts run through the
// driver, a resize), each done on one page load, round after round, the
// test's shuffled among the page's, with the count before it, after it and
// at its highest, sampled every 50 ms.
// Not run in CI (docs/performance.md, "WebKitGTK's mappings").
//
//   node bench/mappings_by_action.mjs PAGE_HTML [ROUNDS]
//
// One line per action and round; then, per action, the median growth and
// how often it grew by a jump.
// NODE_PATH names the node_modules of an `npm ci` of tests/browser's
// package-lock.json (bench/with_browsers.sh does it).
import { createRequire } from "node:module";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { pathToFileURL } from "node:url";
import { missing, sleep, startEngine } from "../tests/browser/engines.mjs";
import { sampler } from "../tests/browser/mappings.mjs";
import { bmp24 } from "../tests/page/fixtures.mjs";
import { STAGES } from "../tests/page/pas_a_pas.mjs";

const [pageArg, roundsArg = "5"] = process.argv.slice(2);
const rounds = Number(roundsArg);
if (!pageArg || !Number.isInteger(rounds) || rounds < 1) {
  console.error("usage: node bench/mappings_by_action.mjs PAGE_HTML [ROUNDS]");
  process.exit(2);
}
const lacking = missing("webkit");
if (lacking) {
  console.error(`webkit: ${lacking}`);
  process.exit(1);
}
const require = createRequire(import.meta.url);
const axeSource = fs.readFileSync(require.resolve("axe-core/axe.min.js"), "utf8");
const STATE = 60_000; // ms for the page to reach a state
const AXE_TAGS = ["wcag2a", "wcag2aa", "wcag21a", "wcag21aa"]; // as the browser test runs it

const work = fs.mkdtempSync(path.join(os.tmpdir(), "ballon-mappings-"));
process.on("exit", () => fs.rmSync(work, { recursive: true, force: true }));
const pageFile = path.join(work, "ballon_jaune.html");
fs.copyFileSync(pageArg, pageFile);
const pageUrl = pathToFileURL(pageFile).href;
const picture = (file, bytes) => {
  fs.writeFileSync(path.join(work, file), bytes);
  return path.join(work, file);
};
const balloon = picture("ballon.bmp", bmp24(161, 200));
const large = picture("grande.bmp", bmp24(4094, 5463)); // 64 MiB

const engine = await startEngine("webkit", { work, downloads: work, step: 30_000, run: STATE, note: () => {} });
process.on("exit", () => engine.kill());

async function until(tab, what, fn, ...a) {
  for (const end = Date.now() + STATE; ; await sleep(100)) {
    if (await tab.run(fn, ...a)) return;
    if (Date.now() > end) throw new Error(`${what}: not so after ${STATE / 1000} s`);
  }
}
const finished = (tab, file) => until(tab, `the run on ${file}`, (f) =>
  document.getElementById("statut").textContent === `Terminé\u00a0: ${f} traité.`, path.basename(file));
const stage = (tab, n) => until(tab, `stage ${n}`, (t) => document.getElementById("pas-statut").textContent.startsWith(t),
  `Étape ${n} sur`);
const click = (tab, id) => tab.run((x) => document.getElementById(x).click(), id);
async function run(tab, file) {
  await tab.choose(file);
  await finished(tab, file);
  await until(tab, "Pas à pas ready", () => !document.getElementById("pas-suivant").disabled);
}

// The page's actions, in the order that each needs: [name, fn(tab)].
const PAGE_ACTIONS = [
  ["a run on a 161 x 200 balloon", (tab) => run(tab, balloon)],
  ["a stepped run to its end", async (tab) => {
    for (let n = 1; n <= STAGES.length; n++) {
      await click(tab, "pas-suivant");
      await stage(tab, n);
    }
  }],
  ['"Recommencer", then "Tout exécuter"', async (tab) => {
    await click(tab, "pas-recommencer");
    await until(tab, "back before the first stage", () => document.getElementById("pas-statut").textContent === "");
    await click(tab, "pas-tout");
    await stage(tab, STAGES.length);
  }],
  ["a run on a 64 MiB picture", (tab) => run(tab, large)],
];
// The browser test's, in any order.
const TEST_ACTIONS = [
  ["a screenshot of the page", (tab) => tab.screenshot(path.join(work, "page.png"))],
  ["a screenshot of #octets", (tab) => tab.screenshotOf("#octets", path.join(work, "octets.png"))],
  ["axe-core, injected once a load", async (tab) => {
    if (!await tab.run(() => typeof window.axe !== "undefined")) await tab.run(new Function(axeSource));
    await tab.run((tags) => axe.run(document, { runOnly: { type: "tag", values: tags } }).then(() => true), AXE_TAGS);
  }],
  ["100 scripts through the driver", async (tab) => {
    for (let i = 0; i < 100; i++) await tab.run(() => document.title);
  }],
  ["a resize to 360 px and back", async (tab) => {
    await tab.resize(360, 800);
    await tab.resize(1000, 800);
  }],
];

// A round's order: the first run, then the page's other actions in theirs
// and the test's shuffled among them, so that an action that grows the
// count tells itself apart from the moment in the round. Seeded by the
// round, so that a rerun does the same.
function order(r) {
  let seed = r * 2654435761 >>> 0;
  const random = () => ((seed = (seed * 1664525 + 1013904223) >>> 0) / 2 ** 32);
  const rest = [...PAGE_ACTIONS.slice(1)];
  const test = [...TEST_ACTIONS].sort(() => random() - 0.5);
  for (const a of test) rest.splice(Math.floor(random() * (rest.length + 1)), 0, a);
  return [PAGE_ACTIONS[0], ...rest];
}

const JUMP = 2_000; // a growth this large, in one action, is a jump
const growth = new Map([...PAGE_ACTIONS, ...TEST_ACTIONS].map(([name]) => [name, []]));
for (let r = 1; r <= rounds; r++) {
  const tab = await engine.open(pageUrl);
  await until(tab, "the page", () => document.getElementById("fichier") !== null);
  for (const [name, fn] of order(r)) {
    const s = sampler(engine.pid, 50);
    const before = s.now();
    await fn(tab);
    const after = s.now();
    s.stop();
    if (before !== null && after !== null) growth.get(name).push(after - before);
    console.log(`round ${r}, ${name}: ${before} before, ${after} after, ${s.peak()} at most`);
  }
}
const median = (v) => {
  const s = [...v].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
for (const [name, g] of growth) {
  console.log(`${name}: median growth ${median(g)}, most ${Math.max(...g)}, ${g.filter((d) => d > JUMP).length} jumps ` +
    `over ${JUMP} in ${g.length} rounds`);
}
engine.kill();
