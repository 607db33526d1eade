// The section "Ce que le programme a lu et écrit" of each case, word for
// word, under Node and with no browser: the page's own explanation
// (web/explication/explication.js) on the facts of the native program's output,
// against the text in tests/page/explication/, one file per case. The
// figures in those texts were taken from the native program's copy of each
// fixture.
//
//   node tests/page/explication_test.mjs NATIVE_PROGRAM
//
// One line per case, a failure naming the first line that differs, then
// "N passed, N failed"; exit status 1 on a failure.
import path from "node:path";
import { fileURLToPath } from "node:url";
import { CASES } from "./fixtures.mjs";
import { differs, tally, typography } from "./textes.mjs";
import { expliquer } from "../../web/explication/explication.js";
import { facts, runNative, section } from "./section.mjs";

const native = process.argv[2] && path.resolve(process.argv[2]);
if (!native) {
  console.error("usage: node explication_test.mjs NATIVE_PROGRAM");
  process.exit(2);
}
const expected = path.join(path.dirname(fileURLToPath(import.meta.url)), "explication");

const { report, end } = tally();

// Each case as the page shows it once the count is made; the largest one
// also with a copy that the browser refused to keep, and one while the count
// is still going.
const stem = (c) => c.file.replace(/\.[^.]+$/, "");
const runs = CASES.map((c) => ({ c, name: c.name, file: stem(c) }));
const largest = runs.find((r) => r.c.mayBeRefused);
runs.push({ ...largest, name: `${largest.name}, its copy refused`, file: `${largest.file}.refusee`, kept: false });
const counting = runs.find((r) => r.file === "cinq");
runs.push({ ...counting, name: `${counting.name}, while the count goes on`, file: "cinq.comptage", counting: true });

const outputs = new Map();
for (const r of runs) {
  try {
    if (!outputs.has(r.c)) outputs.set(r.c, runNative(native, r.c));
    const f = facts(r.c, outputs.get(r.c), { kept: r.kept ?? true });
    if (r.counting) f.changes = null;
    const text = section(f);
    const bad = typography(text);
    report(r.name, bad ? `a plain space where French wants a no-break one: "${bad}"` : differs(text, path.join(expected, `${r.file}.txt`)));
  } catch (e) {
    report(r.name, e.stack);
  }
}

// The bytes that each row of the tables stands for, written down by hand: a
// 1x1 picture's header fields, and its two groups, the second cut short by
// the end of the file.
{
  const c = CASES.find((x) => x.file === "un-pixel.bmp");
  const tables = expliquer(facts(c, outputs.get(c))).filter((b) => b.tableau);
  const ranges = tables.map((t) => t.lignes.map((l) => l.octets.join("-")).join(" "));
  const want = ["0-2 2-6 6-10 10-14", "54-57 57-58"];
  report("the bytes that each row stands for", JSON.stringify(ranges) === JSON.stringify(want) ? "" :
    `${JSON.stringify(ranges)}, want ${JSON.stringify(want)}`);
}

end();
