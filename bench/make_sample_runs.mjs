// Runs the page's make_sample (its script as the page's build makes it)
// again and again in a blank page of each engine, a new instance each time,
// and counts the runs whose file differs from the native make_sample's, on
// a machine kept busy or not. Not run in CI.
//
//   bash bench/with_browsers.sh bench/make_sample_runs.mjs SAMPLE_GLUE_JS NATIVE_MAKE_SAMPLE [RUNS] [--load N] [ENGINE...]
//
// SAMPLE_GLUE_JS is make_sample.glue.js, beside the page in its build. N
// busy processes load the CPU meanwhile (none unless given). Prints, for
// each engine, how many of RUNS (150 unless given) differed, and where the
// first few did. Exit status 1 if any did.
import { spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { pathToFileURL } from "node:url";
import { ENGINES, missing, startEngine } from "../tests/browser/engines.mjs";
import { nativeSample } from "../tests/page/native_copy.mjs";

const args = process.argv.slice(2);
const loadAt = args.indexOf("--load");
const load = loadAt < 0 ? 0 : Number(args.splice(loadAt, 2)[1]);
const [glueArg, nativeArg, runsArg, ...asked] = args;
const runs = Number(runsArg ?? 150);
const engines = asked.length ? asked : ENGINES;
if (!nativeArg || !(runs >= 1) || !Number.isInteger(load) || engines.some((e) => !ENGINES.includes(e))) {
  console.error(`usage: node bench/make_sample_runs.mjs SAMPLE_GLUE_JS NATIVE_MAKE_SAMPLE [RUNS] [--load N] [${ENGINES.join("|")}...]`);
  process.exit(2);
}
const WIDTH = 161;
const want = Array.from(nativeSample(path.resolve(nativeArg), WIDTH));
const work = fs.mkdtempSync(path.join(os.tmpdir(), "ballon-make-sample-"));
const page = path.join(work, "page.html");
fs.writeFileSync(page, `<!doctype html><title>make_sample</title><script>${fs.readFileSync(glueArg, "utf8")}</script>`);
const busy = Array.from({ length: load }, () => spawn(process.execPath, ["-e", "for (;;);"], { stdio: "ignore" }));
process.on("exit", () => {
  for (const b of busy) b.kill("SIGKILL");
  fs.rmSync(work, { recursive: true, force: true });
});

// In the page: `n` runs, each against the native bytes; the runs that
// differ, with their first differing byte.
async function inPage(want, n, width) {
  const bad = [];
  for (let i = 0; i < n; i++) {
    const m = await ballonEchantillon({ print() {}, printErr() {} }).ready;
    m.callMain(["/e.BMP", String(width), "200"]);
    const got = m.FS.readFile("/e.BMP");
    const k = got.length !== want.length ? Math.min(got.length, want.length) : got.findIndex((v, j) => v !== want[j]);
    if (k >= 0) bad.push(`run ${i + 1} from byte ${k}`);
  }
  return bad;
}

let failed = false;
for (const name of engines) {
  const lacking = missing(name);
  if (lacking) {
    console.log(`${name}: ${lacking}`);
    failed = true;
    continue;
  }
  const engine = await startEngine(name, { work: fs.mkdtempSync(path.join(work, `${name}-`)), downloads: work,
    step: 60_000, run: 600_000, note: () => {} });
  try {
    const tab = await engine.open(pathToFileURL(page).href);
    const bad = await tab.run(inPage, want, runs, WIDTH);
    console.log(`${name}: ${bad.length} of ${runs} runs differ from the native file${bad.length ? `: ${bad.slice(0, 5).join(", ")}` : ""}`);
    failed ||= bad.length > 0;
  } finally {
    await engine.close();
  }
}
process.exit(failed ? 1 : 0);
