// The page's own worker functions, called by name as the page calls them,
// under Node: the program's own script as the page holds it, served on one
// end of a MessageChannel (web/execution/messages.js) and called from the
// other. A plain run and a stepped run, with the file read in the worker or
// sent by the page as WebKitGTK's worker needs, and on the page's own thread
// where no worker can start, must give the native program's console and
// copy, and the count of the bytes changed the native copy's; a stepped run
// ended between two stages must leave the memory to the next one.
//
//   node tests/page/travailleurs_test.mjs PAGE_HTML PROGRAM_JS NATIVE_PROGRAM
//
// PROGRAM_JS is the program's script that the page was assembled from
// (ballon_jaune.glue.js, beside the page in its build).
//
// One line per case, then "N passed, N failed"; exit status 1 on a failure.
import { createHash } from "node:crypto";
import { register } from "node:module";
import path from "node:path";
import { CASES, bmp24 } from "./fixtures.mjs";
import { runNative } from "./section.mjs";
import { programmeDeLaPage } from "./programme_de_la_page.mjs";
import { tally } from "./textes.mjs";
import { travailleurSurUnCanal } from "./travailleur_sur_un_canal.mjs";
import "./transfert.mjs"; // buffers given back as an engine gives them back

const [pageArg, glueArg, nativeArg] = process.argv.slice(2).map((a) => path.resolve(a));
if (!nativeArg) {
  console.error("usage: node travailleurs_test.mjs PAGE_HTML PROGRAM_JS NATIVE_PROGRAM");
  process.exit(2);
}
// The bundler takes main.cpp as text; so does Node here.
register(`data:text/javascript,${encodeURIComponent(`
  export async function load(url, context, next) {
    if (!url.endsWith(".cpp")) return next(url, context);
    const { readFile } = await import("node:fs/promises");
    const text = await readFile(new URL(url), "utf8");
    return { format: "module", source: "export default " + JSON.stringify(text) + ";", shortCircuit: true };
  }`)}`);
// What a browser has and Node lacks: the pictures drawn from the bytes are
// ImageData, and a worker makes bitmaps of them, which none is here.
globalThis.ImageData ??= class {
  constructor(data, width, height) {
    Object.assign(this, { data, width, height });
  }
};
globalThis.createImageBitmap ??= () => Promise.reject(new Error("no bitmaps under Node"));

const M = await import("../../web/execution/messages.js");
const { executerLeProgramme } = await import("../../web/execution/programme.js");
const { commencerLePasAPas } = await import("../../web/pas_a_pas/execution.js");
const { compterLesChangements } = await import("../../web/explication/comptage.js");

const { fabrique, limites } = programmeDeLaPage(pageArg, glueArg);

// Each kind of worker is servir() on a channel of its own; the kinds whose
// name says "page" have the page send every file's bytes, as in WebKitGTK.
const faire = (genre) => travailleurSurUnCanal(M, fabrique, [executerLeProgramme, commencerLePasAPas, compterLesChangements],
  { lecture: genre.includes("page") ? "page" : "ici" });
let prochain = null; // the kind of the next worker made
M.preparerLesTravailleurs(fabrique, limites, () => faire(prochain));
const appeler = (genre, f, args, options) => {
  prochain = genre;
  return M.appeler(genre, f, args, options);
};

const sha256 = async (blob) => createHash("sha256").update(Buffer.from(await blob.arrayBuffer())).digest("hex");
const sansSignal = () => new AbortController().signal;
const PICTURES = [
  { file: "cinq.BMP", bytes: bmp24(5, 3) },
  // Two parts of the copy, and several chunks of the file.
  { file: "grande.bmp", bytes: bmp24(1500, 1100) },
  // A copy longer than the file: the rest counts against zeros.
  CASES.find((c) => c.file === "court.bmp"),
];

const { check, end } = tally();
const cas = (nom, f) => check(nom, f, 60);
const compare = async (what, texte, copie, native) => [
  texte === native.stdout ? "" : `${what}: the console says ${JSON.stringify(texte)}, not ${JSON.stringify(native.stdout)}`,
  copie instanceof Blob && (await sha256(copie)) === native.copy.sha256 ? "" : `${what}: the copy is not the native program's`,
].filter(Boolean).join("; ");

for (const p of PICTURES) {
  const native = runNative(nativeArg, p);
  const fichier = new Blob([p.bytes]);
  for (const [genre, lieu, parLaPage] of [["programme", "partout", false], ["programme par la page", "partout", true],
    ["programme sur la page", "page", true]]) {
    await cas(`${p.file}: a plain run (${genre})`, async () => {
      const fin = await appeler(genre, executerLeProgramme, [fichier, 100], { signal: sansSignal(), fichier, lieu });
      return [await compare("the run", fin.texte, fin.copie, native),
        fin.parLaPage === parLaPage ? "" : `parLaPage is ${fin.parLaPage}`].filter(Boolean).join("; ");
    });
  }
  await cas(`${p.file}: the bytes changed, counted in a worker and on the page`, async () => {
    const { copie } = await appeler("programme", executerLeProgramme, [fichier, 100], { signal: sansSignal(), fichier });
    const comptes = [];
    for (const lieu of ["travailleur", "page"]) {
      comptes.push((await appeler("aide", compterLesChangements, [fichier, copie], { signal: sansSignal(), lieu })).changes);
    }
    return comptes.every((n) => n === native.copy.changed) ? "" : `counted ${comptes.join(" and ")}, not ${native.copy.changed}`;
  });
  for (const [genre, lieu] of [["pas à pas par la page", "partout"], ["pas à pas sur la page", "page"]]) {
    await cas(`${p.file}: a stepped run to its end (${genre})`, async () => {
      const pas = await appeler(genre, commencerLePasAPas, [fichier], { signal: sansSignal(), fichier, lieu });
      const faits = [];
      for (let fait = await pas.suivante(); ; fait = await pas.suivante()) {
        faits.push(fait);
        if (fait.copie !== null) break;
      }
      const last = faits.at(-1);
      return [await compare("the last stage", last.sortie, last.copie, native),
        faits.map((f) => f.numero).join() === "0,1,2,3" ? "" : `stages ${faits.map((f) => f.numero)}`].filter(Boolean).join("; ");
    });
  }
}

await cas("a stepped run ended between two stages leaves the memory to the next one, in the worker and on the page", async () => {
  const p = PICTURES[0];
  const native = runNative(nativeArg, p);
  const fichier = new Blob([p.bytes]);
  const d = [];
  for (const [genre, lieu] of [["pas à pas, arrêté", "partout"], ["pas à pas, arrêté sur la page", "page"]]) {
    const controleur = new AbortController();
    const premier = await appeler(genre, commencerLePasAPas, [fichier], { signal: controleur.signal, fichier, lieu });
    await premier.suivante();
    controleur.abort(new Error("Recommencer"));
    const apres = await premier.suivante().then(() => "went on", (e) => e.message);
    if (apres !== "Recommencer") d.push(`${genre}: the next stage of the ended run ${apres}`);
    const fin = await appeler(genre, executerLeProgramme, [fichier, 100], { signal: sansSignal(), fichier, lieu });
    const why = await compare(`${genre}, the run after it`, fin.texte, fin.copie, native);
    if (why) d.push(why);
  }
  return d.join("; ");
});

end();
