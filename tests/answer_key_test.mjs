// Checks the teachers' answer key. Its figures, as tools/answer_key.mjs
// works them out with the exercises' own code, must be those of the native
// programs: make_sample's file, ballon_jaune's console and copy of each
// sample, and its copy of a pure blue and a pure red pixel. And the key committed in docs/enseignants.md and docs/teachers.md
// must be the one that the tool writes.
//
//   node tests/answer_key_test.mjs NATIVE_PROGRAM MAKE_SAMPLE SOURCE_DIR
//
// One line per case, then "N passed, N failed"; exit status 1 on a failure.
import fs from "node:fs";
import path from "node:path";
import { nativeSample, pureColours, rowsKeepingBlue, told } from "./page/native_copy.mjs";
import { tally } from "./page/textes.mjs";
import { END, GUIDES, START, figures, key, withKey } from "../tools/answer_key.mjs";
import { LARGEURS } from "../web/noyau/echantillons.js";

const [native, makeSample, root] = process.argv.slice(2).map((a) => a && path.resolve(a));
if (!native || !makeSample || !root) {
  console.error("usage: node answer_key_test.mjs NATIVE_PROGRAM MAKE_SAMPLE SOURCE_DIR");
  process.exit(2);
}
const { report, end } = tally();
const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);

// What the native programs say of one sample, in the key's own terms.
function nativeFigures(width) {
  const bytes = nativeSample(makeSample, width);
  const run = told(native, bytes);
  const { copy } = run;
  const height = Math.abs(bytes.readInt32LE(22));
  const row = (bytes.length - run.offset) / height; // the file holds its rows and nothing after them
  const blueRows = rowsKeepingBlue(bytes, copy);
  const firstSet = copy.findIndex((v, i) => v !== bytes[i] && v === 255);
  return {
    width: bytes.readInt32LE(18),
    size: run.size,
    offset: run.offset,
    padding: row - 3 * width,
    firstSet,
    aspect: blueRows.length === height ? "jaune" : "rayee",
    blueRows,
    rows: height,
    before: [...bytes.subarray(run.offset, run.offset + 6)],
    after: [...copy.subarray(run.offset, run.offset + 6)],
    second: run.offset + row,
    secondAfter: [...copy.subarray(run.offset + row, run.offset + row + 3)],
    copySize: copy.length,
  };
}

const { colours } = pureColours(native);

const keys = [];
for (const width of LARGEURS) {
  const name = `the key of the sample ${width} pixels wide`;
  let k;
  try {
    k = figures(nativeSample(makeSample, width));
  } catch (e) {
    report(name, e.message);
    continue;
  }
  keys.push(k);
  const n = { ...nativeFigures(width), ...colours };
  const off = Object.keys(n).filter((f) => !same(k[f], n[f]));
  report(name, off.map((f) => `${f} is ${JSON.stringify(k[f])} in the key, ` +
    `${JSON.stringify(n[f])} by the native programs`).join("; "));
}

for (const [language, guide] of keys.length === LARGEURS.length ? Object.entries(GUIDES) : []) {
  const file = path.join(root, guide);
  const text = fs.readFileSync(file, "utf8");
  let why = "";
  try {
    const want = withKey(text, key(language, keys));
    if (want !== text) {
      const [a, b] = [text.split("\n"), want.split("\n")];
      const at = a.findIndex((l, i) => l !== b[i]);
      why = `line ${at + 1} is ${JSON.stringify(a[at])}, the key has ${JSON.stringify(b[at])}; ` +
        "node tools/answer_key.mjs build/test/make_sample --write writes it";
    }
  } catch (e) {
    why = `${e.message} (${START} ... ${END})`;
  }
  report(`the key committed in ${guide}`, why);
}
end();
