// The samples' bytes are those that two runs of make_sample give alike
// (web/noyau/echantillons.js): WebKitGTK's optimizing tier now and then
// computes a run wrong. Under Node, with a make_sample that writes the
// bytes it is told to, run after run.
//
//   node tests/page/echantillons_test.mjs
//
// One line per case, then "N passed, N failed"; exit status 1 on a failure.
import { SUJETS, suivre } from "../../web/noyau/canal.js";
import { preparerLesEchantillons, prendreUnEchantillon } from "../../web/noyau/echantillons.js";
import { tally } from "./textes.mjs";

const { report, end } = tally();
const right = Uint8Array.from([66, 77, 1, 2, 3]);
const wrong = (k) => Uint8Array.from([66, 77, 1, 2, 100 + k]);

// A factory whose runs write `runs` in turn, as make_sample's file.
function factory(runs) {
  let n = 0;
  const made = () => n;
  const make = () => {
    const bytes = runs[Math.min(n++, runs.length - 1)];
    return { ready: Promise.resolve({ callMain: () => 0, FS: { readFile: () => bytes.slice() } }) };
  };
  return { make, made };
}

let published = null;
suivre(SUJETS.fichier, (f) => (published = f));
const cases = [
  ["two runs alike", [right, right], right, 2],
  ["one run wrong, then two alike", [wrong(1), right, right], right, 3],
  ["two wrong runs, each its own way", [wrong(1), right, wrong(2), right], right, 4],
  ["no two of five alike", [wrong(1), wrong(2), wrong(3), wrong(4), wrong(5)], null, 5],
];
for (const [what, runs, want, count] of cases) {
  const f = factory(runs);
  preparerLesEchantillons(f.make);
  published = null;
  let got = null;
  let failed = null;
  try {
    got = new Uint8Array(await (await prendreUnEchantillon(161)).arrayBuffer());
  } catch (e) {
    failed = e.message;
  }
  let why = "";
  if (want === null && !failed) why = `gave ${got}, not a failure`;
  else if (want !== null && (failed || String(got) !== String(want))) why = failed ?? `gave ${got}`;
  else if (want !== null && (!published || published.name !== "ballon.BMP")) why = "no ballon.BMP said on the channel";
  else if (f.made() !== count) why = `${f.made()} runs, not ${count}`;
  report(what, why);
}
end();
