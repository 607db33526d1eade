// The worker, made by the page from its own script and kept for the page's
// life, one for each kind of work: plain runs, stepped runs, and drawing or
// counting once a run's program has ended. client.js is its other end, on
// the page.
//
// Every message bears the `id` of the run that it belongs to, which the
// page gives; the page drops a message of a run that has ended. Each has its
// `type`. From the page:
//   { type: "executer", id, fichier, cote, tailles }
//       run the program on `fichier` (a File, which goes by reference), with
//       `cote` the pictures' largest side in pixels, in a memory of those
//       `tailles` that this worker keeps for its runs (atelier())
//   { type: "pas", id, fichier, tailles }
//       make a program on `fichier` (as "executer" reads it), whose stages
//       are to be called one at a time (etapes.js)
//   { type: "etape", id }
//       call the stepped program's next stage
//   { type: "arreter", id }
//       end that run: its reads fail, so that its program ends soon, and
//       nothing more of it is sent
//   { type: "morceau", id, octets, dernier }
//       the next bytes that "lire" asked for (an ArrayBuffer, handed over),
//       and whether they end the range
//   { type: "dessiner", id, images, cote }
//       draw these Blobs (or nulls) with the browser's decoder
//   { type: "compter", id, fichier, copie }
//       count the bytes where the copy differs from the file (two Blobs)
// To the page:
//   { type: "ecoute" }
//       once, as the worker starts: one that fails before saying so did not
//       start (the browser or its policy refused it)
//   { type: "parti", id }
//       the run has started, those before it in this worker over
//   { type: "lire", id, debut, fin }
//       the worker may not read the File (WebKitGTK lets no worker of a page
//       opened from disk read a Blob): the page is to send these bytes of it
//   { type: "avance", id, lu, sur }
//       how many bytes of the file the program's read has had, of the `sur`
//       that it asked for
//   { type: "fin", id, texte, copie, images }
//       the run is over: the console text; the copy, a Blob, which goes by
//       reference, or, where the page sent the bytes, the ArrayBuffers of its
//       parts (TRANCHE bytes at most each), handed over (WebKit would have
//       the page's thread take in a Blob made here, and hold still
//       meanwhile); the two pictures drawn from the bytes (ImageBitmaps,
//       handed over), each null where it could not be
//   { type: "arret", id, raison }
//       the program stopped before its end, or the file could not be read
//       (for "compter" too)
//   { type: "images", id, images }
//       the pictures that "dessiner" asked for, ImageBitmaps or nulls (or
//       "arret", where one could not be drawn)
//   { type: "compte", id, changes }
//       how many bytes "compter" found changed, or null if ended before
//   { type: "pret", id, etat }
//       the stepped program is made, and its state before any stage is
//       `etat` (lireEtat())
//   { type: "fait", id, numero, etat, sortie, attente, ecrits, groupes, copie }
//       the stage has run, and left what commencerPas() says; `copie`, after
//       the last one, goes as it does in "fin", and is null before

import { changees, rassembler, sourceDe } from "../noyau/blobs.js";
import { vignette } from "./dessin.js";
import { commencerPas, jusquALaFin } from "./etapes.js";
import { atelier, tourner } from "./programme.js";
import { TEXTE_MAIN } from "./texte_main.js";

// The runs going on, by id: the AbortController that "arreter" aborts.
const enCours = new Map();
// The "morceau"s of the run reading through the page that have come and not
// been read, and the wake-up of its reader.
const morceauxRecus = [];
let reveil = () => {};
// The memory of this worker's program runs, made at the first.
let atelierDesCourses = null;
// The stepped run: its id and program, once made.
let auPas = null;

// `fabrique`: the program's factory, as for instancier().
export function travailleur(fabrique) {
  globalThis.onmessage = ({ data }) => {
    if (data.type === "morceau") {
      if (enCours.has(data.id)) morceauxRecus.push(data);
      reveil();
    } else if (data.type === "arreter") {
      enCours.get(data.id)?.abort();
      enCours.delete(data.id);
      reveil();
    } else if (data.type === "dessiner") {
      dessiner(data);
    } else if (data.type === "compter") {
      compter(data);
    } else if (data.type === "executer" || data.type === "pas") {
      // Ended before its turn, it does not start.
      const signal = commencer(data.id);
      const courir = data.type === "executer" ? executerUneCourse : commencerUnPas;
      atelierDesCourses ??= atelier(data.tailles);
      atelierDesCourses.tour((memoire) => !signal.aborted && courir(fabrique, memoire, data, signal));
    } else if (data.type === "etape") {
      if (auPas?.id === data.id) auPas.etape();
      else postMessage({ type: "arret", id: data.id, raison: "Error: no stepped run to go on with" });
    }
  };
  postMessage({ type: "ecoute" });
}

// A run's signal, which "arreter" aborts.
function commencer(id) {
  const controleur = new AbortController();
  enCours.set(id, controleur);
  return controleur.signal;
}

// What a run sends, unless it has been ended meanwhile; whether it went.
function dire(id, message, transfert = []) {
  if (!enCours.has(id)) return false;
  postMessage({ ...message, id }, transfert);
  return true;
}
const raisonDe = (e) => `${e.name}: ${e.message}`;

// An ended drawing stops at its next picture, and what it drew goes.
async function dessiner({ id, images, cote }) {
  const signal = commencer(id);
  const dessinees = [];
  let parties = false;
  try {
    for (const blob of images) if (!signal.aborted) dessinees.push(blob && await vignette(blob, cote));
    parties = dire(id, { type: "images", images: dessinees }, dessinees.filter(Boolean));
  } catch (e) {
    dire(id, { type: "arret", raison: raisonDe(e) });
  }
  if (!parties) for (const image of dessinees) image?.close();
  enCours.delete(id);
}

async function compter({ id, fichier, copie }) {
  const signal = commencer(id);
  try {
    dire(id, { type: "compte", changes: await changees(fichier, copie, signal) });
  } catch (e) {
    dire(id, { type: "arret", raison: raisonDe(e) }); // the file has gone, say
  }
  enCours.delete(id);
}

// The bytes that the page sends for run `id`, as a source of chunks. Once
// its reader has had enough, what is left of the range is let go, so that
// the next range starts with its own; an ended run's reader fails.
function octetsDeLaPage(id, signal) {
  return async function* (debut, fin) {
    dire(id, { type: "lire", debut, fin });
    let dernier = false;
    const suivant = async () => {
      for (;;) {
        signal.throwIfAborted();
        while (morceauxRecus.length > 0 && morceauxRecus[0].id !== id) morceauxRecus.shift(); // an ended run's
        if (morceauxRecus.length > 0) break;
        await new Promise((resolve) => (reveil = resolve));
      }
      const morceau = morceauxRecus.shift();
      dernier = morceau.dernier;
      return new Uint8Array(morceau.octets);
    };
    try {
      while (!dernier) yield await suivant();
    } finally {
      while (!dernier && !signal.aborted) await suivant();
    }
  };
}

// The file's slices where this worker may read it, or else the page's.
async function sourceLisible(id, fichier, signal) {
  const source = sourceDe(fichier);
  try {
    await rassembler(source(0, 1), 1);
    return { source, enOctets: false };
  } catch {
    return { source: octetsDeLaPage(id, signal), enOctets: true };
  }
}

async function executerUneCourse(fabrique, memoire, { id, fichier, cote }, signal) {
  let fin;
  dire(id, { type: "parti" });
  try {
    const { source, enOctets } = await sourceLisible(id, fichier, signal);
    const avance = (lu, sur) => dire(id, { type: "avance", lu, sur });
    fin = await tourner(fabrique, fichier, source, { cote, enOctets, avance, memoire, signal });
    // As bitmaps, which the page shows without a copy.
    const images = await Promise.all(fin.images.map((image) => image && createImageBitmap(image).catch(() => null)));
    const parties = enOctets ? fin.copie.map((p) => p.buffer) : [];
    dire(id, { type: "fin", ...fin, copie: enOctets ? parties : fin.copie, images }, [...images.filter(Boolean), ...parties]);
  } catch (e) {
    dire(id, { type: "arret", raison: raisonDe(e) });
  }
  enCours.delete(id);
}

// The stepped run keeps the memory until it ends: at its last stage, on a
// failure, or when the page ends it.
async function commencerUnPas(fabrique, memoire, { id, fichier }, signal) {
  let pas;
  try {
    const { source, enOctets } = await sourceLisible(id, fichier, signal);
    pas = jusquALaFin(await commencerPas(fabrique, TEXTE_MAIN, fichier, source, { enOctets, memoire, signal }), signal);
  } catch (e) {
    dire(id, { type: "arret", raison: raisonDe(e) });
    enCours.delete(id);
    return;
  }
  auPas = { id, etape: () => faireUneEtape(id, pas) };
  dire(id, { type: "pret", etat: pas.etat });
  await pas.fin;
  if (auPas?.id === id) auPas = null;
}

async function faireUneEtape(id, pas) {
  try {
    const fait = await pas.suivante();
    const parties = Array.isArray(fait.copie) ? fait.copie.map((p) => p.buffer) : [];
    dire(id, { type: "fait", ...fait, copie: Array.isArray(fait.copie) ? parties : fait.copie }, parties);
    if (fait.copie !== null) enCours.delete(id);
  } catch (e) {
    dire(id, { type: "arret", raison: raisonDe(e) });
    enCours.delete(id);
  }
}
