// "Pas à pas" under Node, with no browser: the page's stepping modules, run
// on the program's own script as the page's build makes it (its program
// compiled with web/wasm/pas_a_pas.cpp), which the page holds. main.cpp's
// stages and state must be found in its source; each case is stepped to its
// end as the page's worker steps it (commencerPas), and after every stage
// the state read from the program's memory must be what the fixture's bytes
// give, the console and the copy what the native program gives, and what
// the section says the text in tests/page/pas_a_pas/ where there is one.
// A declaration of web/wasm/pas_a_pas.cpp that no longer matches main.cpp
// reads back another state, or another size than main.cpp's type. The
// exercise on the stepped run is judged on each stage's state too.
//
//   node tests/page/pas_a_pas_test.mjs PAGE_HTML PROGRAM_JS NATIVE_PROGRAM
//
// PROGRAM_JS is the program's script that the page was assembled from
// (ballon_jaune.glue.js, beside the page in its build).
//
// One line per check, then "N passed, N failed"; exit status 1 on a failure.
import { createHash } from "node:crypto";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { morceaux } from "../../web/noyau/blobs.js";
import { enTexte } from "../../web/noyau/description.js";
import { memoireGardee } from "../../web/execution/memoire.js";
import { lireMainCpp } from "../../web/noyau/main_cpp.js";
import { commencerPas } from "../../web/pas_a_pas/etapes.js";
import { annoncePas, avantPas, decrireAttente, decrirePas, legendeDuCode } from "../../web/pas_a_pas/description_des_etapes.js";
import { EXERCICES, faitsDeLImage } from "../../web/exercices/questions.js";
import { CASES } from "./fixtures.mjs";
import { runNative } from "./section.mjs";
import { STAGES, wanted } from "./pas_a_pas.mjs";
import { programmeDeLaPage } from "./programme_de_la_page.mjs";
import { differs, tally, typography } from "./textes.mjs";

const [pageArg, glueArg, nativeArg] = process.argv.slice(2).map((a) => path.resolve(a));
if (!nativeArg) {
  console.error("usage: node pas_a_pas_test.mjs PAGE_HTML PROGRAM_JS NATIVE_PROGRAM");
  process.exit(2);
}
const here = path.dirname(fileURLToPath(import.meta.url));
const expected = path.join(here, "pas_a_pas");
const mainCpp = fs.readFileSync(path.join(here, "../../main.cpp"), "utf8");

const { glue, fabrique, limites } = programmeDeLaPage(pageArg, glueArg);

const { report, end } = tally();
const same = (got, want) => JSON.stringify(got) === JSON.stringify(want);
const show = (x) => JSON.stringify(x, (k, v) => (v instanceof Uint8Array || v?.type === "Buffer" ? `<${Buffer.from(v.data ?? v).toString("hex")}>` : v));

// main.cpp as its developer wrote it: its state and stages.
const STATE = [
  ["orgBMPfile", "std::FILE*", 4], ["blueBMPfile", "std::FILE*", 4], ["infilename", "char[11]", 11],
  ["outfilename", "char[17]", 17], ["fileheader", "unsigned char[14]", 14], ["filecontent", "unsigned char*", 4],
  ["taillefichier", "std::int32_t", 4], ["offset", "std::int32_t", 4],
];
const CLOSES = { mettre_donnees_dans_tableau: ["orgBMPfile"], enregistrer_image_filtree: ["blueBMPfile"] };
const FREES = { quitter: ["filecontent"] };

{
  const why = [];
  if (!fs.readFileSync(pageArg, "utf8").includes(glue.trimEnd())) why.push(`the page does not hold ${path.basename(glueArg)}`);
  const { lignes, variables, etapes } = lireMainCpp(mainCpp);
  const types = variables.map((v) => [v.nom, v.type, lignes[v.ligne - 1].includes(` ${v.nom}`)]);
  if (!same(types, STATE.map(([n, t]) => [n, t, true]))) why.push(`state ${show(types)}`);
  if (!same(etapes.map((e) => e.nom), STAGES)) why.push(`stages ${etapes.map((e) => e.nom)}`);
  const main = lignes.indexOf("int main()") + 1;
  for (const e of etapes) {
    if (!new RegExp(`^(void|int) ${e.nom}\\(\\)$`).test(lignes[e.debut - 1]) || lignes[e.fin - 1] !== "}")
      why.push(`${e.nom} found at lines ${e.debut}-${e.fin}`);
    if (lignes[e.appel - 1] !== `    ${e.nom}();` || e.appel < main) why.push(`${e.nom} called at line ${e.appel}`);
    if (!same(e.ferme, CLOSES[e.nom] ?? []) || !same(e.libere, FREES[e.nom] ?? [])) why.push(`${e.nom} closes ${e.ferme}, frees ${e.libere}`);
  }
  report("main.cpp's state and stages, found in its source; the page holds the program tested", why.join("; "));
}

// The state as the test reads it: what `wanted` holds, from lireEtat().
function observed(etat) {
  const v = Object.fromEntries(etat.map((x) => [x.nom, x.valeur]));
  return {
    streams: [v.orgBMPfile.pointeur !== 0, v.blueBMPfile.pointeur !== 0],
    header: Buffer.from(v.fileheader.octets),
    size: v.taillefichier.nombre,
    offset: v.offset.nombre,
    buffer: v.filecontent.pointeur !== 0,
    head: v.filecontent.premiers && Buffer.from(v.filecontent.premiers),
    names: [v.infilename.texte, v.outfilename.texte],
  };
}
const pick = (w) => ({ streams: w.streams, header: w.header, size: w.size, offset: w.offset, buffer: w.buffer, head: w.head,
  names: ["ballon.BMP", "ballon_jaune.BMP"] });
const sha256 = async (blob) => createHash("sha256").update(Buffer.from(await blob.arrayBuffer())).digest("hex");

// Steps a case to its end in `memoire`: the differences from what it must
// leave, and what the section says at each stage.
async function step(c, native, memoire) {
  const want = wanted(c, native);
  const blob = new Blob([c.bytes]);
  const source = (debut, fin) => morceaux(blob.slice(debut, fin));
  const run = await commencerPas(fabrique, mainCpp, blob, source, { enOctets: false, memoire });
  const d = [];
  const sizes = run.etat.map((v) => [v.nom, v.taille]);
  if (!same(sizes, STATE.map(([n, , s]) => [n, s]))) d.push(`sizes in memory ${show(sizes)}, not main.cpp's`);
  if (!same(observed(run.etat), pick(want[0]))) d.push(`before: state ${show(observed(run.etat))}`);
  const words = [];
  let previous = run.etat;
  let before = "";
  for (let k = 0; k < STAGES.length; k++) {
    const fait = await run.suivante();
    const w = want[k + 1];
    const got = observed(fait.etat);
    if (!same(got, pick(w))) d.push(`after ${STAGES[k]}: state ${show(got)}, want ${show(pick(w))}`);
    if (fait.sortie !== w.stdout || fait.attente !== w.pending)
      d.push(`after ${STAGES[k]}: console ${show([fait.sortie, fait.attente])}, want ${show([w.stdout, w.pending])}`);
    if (fait.ecrits !== w.written) d.push(`after ${STAGES[k]}: ${fait.ecrits} bytes written, want ${w.written}`);
    if (STAGES[k] === "colorer_image" && w.size > 0 && fait.groupes?.changes !== native.copy.changed)
      d.push(`colorer_image changed ${fait.groupes?.changes} bytes, the native program ${native.copy.changed}`);
    d.push(...judged(c, STAGES[k], fait, w, native));
    words.push(said(fait, { precedent: previous, sortie: before, tailleFichier: c.bytes.length }));
    [previous, before] = [fait.etat, fait.sortie];
    if (k === STAGES.length - 1) {
      if (fait.copie.size !== native.copy.size || await sha256(fait.copie) !== native.copy.sha256)
        d.push(`the copy of ${fait.copie.size} bytes is not the native ballon_jaune.BMP of ${native.copy.size}`);
    } else if (fait.copie !== null) d.push(`a copy after ${STAGES[k]}`);
  }
  return { d, words };
}

// The exercise on the stepped run's state, as the page judges it on what
// each stage left: before it, an answer waits; after it, the answer that the
// fixture and the native program give is right, and a wrong one is not.
function judged(c, stage, fait, w, native) {
  const part = EXERCICES.find((e) => e.etape === stage);
  if (!part) return [];
  const faits = faitsDeLImage(new Uint8Array(c.bytes.subarray(0, 70)), c.bytes.length);
  const o = { indices: true, auPas: true, ferme: stage === "enregistrer_image_filtree" };
  const answers = {
    mettre_donnees_dans_tableau: [{ taillefichier: String(w.size), offset: String(w.offset) },
      { taillefichier: String(w.size + 1), offset: String(w.offset) }],
    colorer_image: [{ valeur: String(native.copy.head[w.offset + 1] ?? 0) }, { valeur: String((native.copy.head[w.offset + 1] ?? 0) ^ 1) }],
    enregistrer_image_filtree: [{ flux: w.streams[1] ? "fermee" : "nul" }, { flux: "ouverte" }],
  }[stage];
  if (stage === "colorer_image" && !(w.size > w.offset + 1 && w.offset + 1 < native.copy.head.length)) return [];
  const [right, wrong] = answers;
  const d = [];
  const early = part.juger(right, faits, { ...o, fait: undefined });
  if (!early.attente || early.juste) d.push(`exercise 6${part.partie} before ${stage}: ${early.texte}`);
  const laisse = { etat: fait.etat, groupes: fait.groupes };
  const got = part.juger(right, faits, { ...o, fait: laisse });
  if (!got.juste) d.push(`exercise 6${part.partie} after ${stage}, ${JSON.stringify(right)}: ${got.texte}`);
  const no = part.juger(wrong, faits, { ...o, fait: laisse });
  if (no.juste || no.invalide) d.push(`exercise 6${part.partie} after ${stage} takes ${JSON.stringify(wrong)}: ${no.texte}`);
  // A file refused: the header's size, or any other, is no answer, and the words say why.
  const declared = c.bytes.length >= 6 ? c.bytes.readUInt32LE(2) : 0;
  if (stage === "mettre_donnees_dans_tableau" && w.size === 0 && declared > 0) {
    for (const size of [declared, 12]) {
      const v = part.juger({ taillefichier: String(size), offset: "0" }, faits, { ...o, fait: laisse });
      if (v.juste || !v.texte.includes("a refusé ce fichier")) d.push(`exercise 6a after a refusal, a size of ${size}: ${v.texte}`);
    }
  }
  return d;
}

// What the section says after a stage, as text: the status, the marks, the
// state and what the stage did, the console and what it still holds.
// Addresses depend on the build: they read as 0x….
function said(fait, avant) {
  const code = lireMainCpp(mainCpp);
  const lines = [
    `## ${annoncePas(code, fait.numero)}`,
    legendeDuCode(code, fait.numero, true),
    enTexte(decrirePas(code, fait, avant)).trimEnd(),
    "[console]",
    ...fait.sortie.split("\n").slice(0, -1).map((l) => `> ${l}`),
    enTexte(decrireAttente(fait.attente)).trimEnd(),
  ];
  return lines.filter(Boolean).join("\n").replace(/0x[0-9a-f]+/g, "0x…");
}

// The words, for the cases that the browser test steps too and the refusal
// by memory; the state, for every case but the slow ones. All in one memory,
// one after the other, as the page runs them: nothing of a run may be left
// for the next one.
const WORDS = ["cinq.BMP", "court.bmp", "taille-2g.bmp", "vide.bmp", "taille-768m.bmp"];
const memoire = memoireGardee(limites);
for (const c of CASES.filter((x) => !x.slow)) {
  try {
    const native = runNative(nativeArg, c);
    const { d, words } = await memoire.aSonTour((m) => step(c, native, m));
    report(`${c.name}: stepped to its end`, d.join("; "));
    if (!WORDS.includes(c.file)) continue;
    const text = [legendeDuCode(lireMainCpp(mainCpp), 0, false), enTexte(avantPas(
      lireMainCpp(mainCpp), c.file)).trimEnd(), ...words].join("\n\n") + "\n";
    const bad = typography(text.split("\n").filter((l) => !l.startsWith("> ")).join("\n")); // the program's lines aside
    report(`${c.name}: what the section says`, bad ? `a plain space where French wants a no-break one: "${bad}"` :
      differs(text, path.join(expected, `${c.file.replace(/\.[^.]+$/, "")}.txt`)));
  } catch (e) {
    report(c.name, e.stack);
  }
}

end();
