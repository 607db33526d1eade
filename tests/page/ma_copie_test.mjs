// "Vérifier ma copie" under Node: for each task, a reference solution, the
// one that the teachers' guide gives, is built here into a copy of main.cpp,
// and run as a user's shell would on make_sample's four samples and on
// pictures stored top down, shorter or longer than they declare. The copy
// that the page expects (copieAttendue in web/ma_copie/taches.js) must be
// the reference's ballon_jaune.BMP byte for byte, and the page must call it
// right; a copy with one byte wrong must be named at that byte, with its
// pixel's row, column and colour as the fixture gives them; a file of
// another size or header, and main.cpp's own copy, must be told apart.
//
//   node tests/page/ma_copie_test.mjs CXX NATIVE_PROGRAM MAKE_SAMPLE
//
// One line per case, then "N passed, N failed"; exit status 1 on a failure.
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { bmp24, bmpOfDepth, bmpVariant, withField } from "./fixtures.mjs";
import { nativeSample } from "./native_copy.mjs";
import { runNative } from "./section.mjs";
import { tally, typography } from "./textes.mjs";
import { comparer } from "../../web/ma_copie/comparaison.js";
import { TACHES, TEL_QUEL, copieAttendue } from "../../web/ma_copie/taches.js";

const [cxx, nativeArg, makeSampleArg] = process.argv.slice(2);
if (!makeSampleArg) {
  console.error("usage: node ma_copie_test.mjs CXX NATIVE_PROGRAM MAKE_SAMPLE");
  process.exit(2);
}
const [native, makeSample] = [nativeArg, makeSampleArg].map((a) => path.resolve(a));
const { report, end } = tally();
const mainCpp = fs.readFileSync(path.join(path.dirname(fileURLToPath(import.meta.url)), "../../main.cpp"), "utf8");
const work = fs.mkdtempSync(path.join(os.tmpdir(), "ballon-ma-copie-"));
process.on("exit", () => fs.rmSync(work, { recursive: true, force: true }));

// Each task's colorer_image, as the teachers' guide gives it: its two C++
// blocks, in the order of the tasks.
const guide = fs.readFileSync(path.join(path.dirname(fileURLToPath(import.meta.url)), "../../docs/teachers.md"), "utf8");
const solutions = [...guide.matchAll(/^```cpp\n([\s\S]*?)^```$/gm)].map((m) => m[1]);
if (solutions.length !== TACHES.length) throw new Error(`docs/teachers.md holds ${solutions.length} solutions for ${TACHES.length} tasks`);
const SOLUTIONS = Object.fromEntries(TACHES.map((t, i) => [t.id, solutions[i]]));

// main.cpp with its colorer_image replaced, built in a folder of its own.
function build(id) {
  const start = mainCpp.indexOf("void colorer_image()\n");
  const end = mainCpp.indexOf("\n}\n", start) + 3;
  if (start < 0 || end < 3) throw new Error("no colorer_image in main.cpp");
  const dir = fs.mkdtempSync(path.join(work, `${id}-`));
  fs.writeFileSync(path.join(dir, "main.cpp"), mainCpp.slice(0, start) + SOLUTIONS[id] + mainCpp.slice(end));
  const r = spawnSync(cxx, ["-std=c++17", "-O1", "-Wall", "-Wextra", "-Wpedantic", "-Werror", "-o", path.join(dir, "ballon_jaune"), path.join(dir, "main.cpp")], { encoding: "utf8" });
  if (r.status !== 0) throw new Error(`${cxx} failed on the ${id} solution: ${r.stderr}`);
  return path.join(dir, "ballon_jaune");
}
const references = Object.fromEntries(TACHES.map((t) => [t.id, build(t.id)]));

const topDown = (b) => {
  b.writeInt32LE(-b.readInt32LE(22), 22);
  return b;
};
const pictures = [
  ...[160, 161, 162, 163].map((w) => ({ name: `make_sample ${w}x200`, bytes: nativeSample(makeSample, w) })),
  { name: "5x6 stored top down", bytes: topDown(bmp24(5, 6)) },
  { name: "5x3 declaring 40 bytes more than it has", bytes: withField(bmp24(5, 3), 2, 142) },
  { name: "5x3 with 20 bytes after its declared size", bytes: Buffer.concat([bmp24(5, 3), Buffer.alloc(20, 7)]) },
  { name: "5x3 declaring a height of 2^31 - 1", bytes: withField(bmp24(5, 3), 22, 2 ** 31 - 1) },
  // Not for recolouring row by row, which reads Windows' fields within the declared size.
  { name: "5x3 declaring 40 bytes", bytes: withField(bmp24(5, 3), 2, 40), notFor: "lignes" },
  { name: "5x3 with an OS/2 header", bytes: bmpVariant(12, 24, 0).bytes, notFor: "lignes" },
];
const same = (a, b) => a.length === b.length && a.every((v, i) => v === b[i]);

for (const tache of TACHES) {
  for (const p of pictures) {
    const reference = runNative(references[tache.id], { file: "ballon.BMP", bytes: p.bytes }, { keep: true }).copy.bytes;
    const original = new Uint8Array(p.bytes);
    const { copie, pasPourCetteImage } = copieAttendue(tache, original);
    const name = `${tache.id}, ${p.name}`;
    if (p.notFor === tache.id) {
      const asDeclared = original.subarray(0, reference.length);
      report(`${name}: the task does not apply, and the reference leaves it as it is`, pasPourCetteImage && same(asDeclared, reference) ?
        "" : `the page says ${JSON.stringify(pasPourCetteImage)}, the reference changes ${reference.findIndex((v, i) => v !== asDeclared[i])}`);
      continue;
    }
    report(`${name}: the copy expected is the reference solution's`, same(copie, reference) ? "" :
      `${copie.length} bytes, the reference's ${reference.length}, first differing at ${copie.findIndex((v, i) => v !== reference[i])}`);
    const right = comparer(copie, new Uint8Array(reference), original, "ballon.BMP");
    report(`${name}: the reference's copy is called right`, right.juste ? "" : right.texte);
  }
}

// A copy one byte wrong: file row 1, column 2, green, of the 161 sample
// (rows stored bottom up: row 198 as seen, of 200).
{
  const p = pictures[1];
  const width = 161;
  const row = Math.ceil((width * 3) / 4) * 4;
  const k = 54 + row + 2 * 3 + 1;
  for (const tache of TACHES) {
    const { copie } = copieAttendue(tache, new Uint8Array(p.bytes));
    const wrong = copie.slice();
    wrong[k] ^= 0x5a;
    const v = comparer(copie, wrong, new Uint8Array(p.bytes), "ballon.BMP");
    const words = [`l'octet ${k}`, "pixel ligne 198, colonne 2, vert", `0x${wrong[k].toString(16).toUpperCase()}`,
      `0x${copie[k].toString(16).toUpperCase().padStart(2, "0")}`, "sur 1\u00a0octet"];
    const missing = words.filter((w) => !v.texte.includes(w));
    report(`${tache.id}: a copy with byte ${k} wrong is named there`, v.juste || missing.length ? `"${v.texte}" lacks ${missing.join(", ")}` : "");
    const typo = typography(v.texte);
    if (typo) report(`${tache.id}: the words on a wrong byte, in French typography`, `"${typo}"`);
  }
}

// Files that are no copy of the picture, and main.cpp's own copy.
{
  const p = pictures[2];
  const original = new Uint8Array(p.bytes);
  const tache = TACHES[0];
  const { copie } = copieAttendue(tache, original);
  const plain = new Uint8Array(runNative(native, { file: "ballon.BMP", bytes: p.bytes }, { keep: true }).copy.bytes);
  const other = new Uint8Array(bmp24(7, 3));
  const header = copie.slice();
  header[18] ^= 1;
  const cases = [
    ["a copy cut short", copie.subarray(0, 1000), "ce n'est pas une copie de cette image"],
    ["another picture's copy", other, "ce n'est pas une copie de cette image"],
    ["a copy whose width differs", header, "son en-tête diffère du sien dès l'octet 18"],
    ["main.cpp's own copy", plain, "celle qu'écrit main.cpp tel qu'il est"],
  ];
  for (const [what, got, words] of cases) {
    const v = comparer(copie, got, original, "ballon.BMP", () => copieAttendue(TEL_QUEL, original).copie);
    report(`cyan: ${what}`, !v.juste && v.texte.includes(words) && !typography(v.texte) ? "" : v.texte);
  }
  const eight = copieAttendue(TACHES[1], new Uint8Array(bmpOfDepth({ width: 5, height: 2, bits: 8, colours: 4 })));
  report("lignes: an 8-bit picture is not for that task", eight.pasPourCetteImage?.includes("24\u00a0bits") ? "" : JSON.stringify(eight));
  for (const t of TACHES) report(`${t.id}: its words in French typography`, typography(`${t.titre} ${t.consigne}`) ?? "");
}
end();
