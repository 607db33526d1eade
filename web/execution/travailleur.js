// The worker, made by the page from its own script: it runs the program off
// the page's thread; or, once the program's worker has gone with its memory,
// it draws pictures with the browser's decoder, or counts the bytes that the
// program changed. client.js is its other end, on the page.
//
// Its messages, each with its `type`. From the page:
//   { type: "executer", fichier, cote }
//       run the program on `fichier` (a File, which goes by reference), with
//       `cote` the pictures' largest side in pixels
//   { type: "morceau", octets, dernier }
//       the next bytes that "lire" asked for (an ArrayBuffer, handed over),
//       and whether they end the range
//   { type: "dessiner", images, cote }
//       draw these Blobs (or nulls) with the browser's decoder
//   { type: "compter", fichier, copie }
//       count the bytes where the copy differs from the file (two Blobs)
//   { type: "pas", fichier }
//       make a program of its own on `fichier` (as "executer" reads it),
//       whose stages are to be called one at a time (etapes.js)
//   { type: "etape" }
//       call the stepped program's next stage
// To the page:
//   { type: "parti" }
//       the worker runs: one that fails before saying so did not start
//   { type: "lire", debut, fin }
//       the worker may not read the File (WebKitGTK lets no worker of a page
//       opened from disk read a Blob): the page is to send these bytes of it
//   { type: "avance", lu, sur }
//       how many bytes of the file the program's read has had, of the `sur`
//       that it asked for
//   { type: "fin", texte, copie, images }
//       the run is over: the console text; the copy, a Blob, which goes by
//       reference, or, where the page sent the bytes, the ArrayBuffers of its
//       parts (TRANCHE bytes at most each), handed over (WebKit would have
//       the page's thread take in a Blob made here, and hold still
//       meanwhile); the two pictures drawn from the bytes (ImageBitmaps,
//       handed over), each null where it could not be
//   { type: "arret", raison }
//       the program stopped before its end, or the file could not be read
//       (for "compter" too)
//   { type: "images", images }
//       the pictures that "dessiner" asked for, ImageBitmaps or nulls
//   { type: "compte", changes }
//       how many bytes "compter" found changed
//   { type: "pret", etat }
//       the stepped program is made, and its state before any stage is
//       `etat` (lireEtat())
//   { type: "fait", numero, etat, sortie, attente, ecrits, groupes, copie }
//       the stage has run, and left what commencerPas() says; `copie`, after
//       the last one, goes as it does in "fin", and is null before

import { changees, rassembler, sourceDe } from "../noyau/blobs.js";
import { vignette } from "./dessin.js";
import { commencerPas } from "./etapes.js";
import { tourner } from "./programme.js";
import { TEXTE_MAIN } from "./texte_main.js";

// The "morceau"s that have come and not been read, and the wake-up of the
// one reading them.
const morceauxRecus = [];
let reveil = () => {};
// The stepped program, once made.
let programmePas = null;

// `fabrique`: the program's factory, as for instancier().
export function travailleur(fabrique) {
  globalThis.onmessage = async ({ data }) => {
    if (data.type === "morceau") {
      morceauxRecus.push(data);
      reveil();
    } else if (data.type === "dessiner") {
      const images = [];
      for (const blob of data.images) images.push(blob && await vignette(blob, data.cote));
      postMessage({ type: "images", images }, images.filter(Boolean));
    } else if (data.type === "compter") {
      try {
        postMessage({ type: "compte", changes: await changees(data.fichier, data.copie) });
      } catch (e) {
        postMessage({ type: "arret", raison: `${e.name}: ${e.message}` }); // the file has gone, say
      }
    } else if (data.type === "executer") {
      postMessage({ type: "parti" });
      await executerUneCourse(fabrique, data);
    } else if (data.type === "pas") {
      postMessage({ type: "parti" });
      programmePas = await commencerUnPas(fabrique, data);
    } else if (data.type === "etape") {
      await faireUneEtape();
    }
  };
}

// The bytes that the page sends, as a source of chunks. Once its reader
// has had enough, what is left of the range is let go, so that the next
// range starts with its own.
async function* octetsDeLaPage(debut, fin) {
  postMessage({ type: "lire", debut, fin });
  let dernier = false;
  const suivant = async () => {
    while (morceauxRecus.length === 0) await new Promise((resolve) => (reveil = resolve));
    const morceau = morceauxRecus.shift();
    dernier = morceau.dernier;
    return new Uint8Array(morceau.octets);
  };
  try {
    while (!dernier) yield await suivant();
  } finally {
    while (!dernier) await suivant();
  }
}

// The file's slices where this worker may read it, or else the page's.
async function sourceLisible(fichier) {
  const source = sourceDe(fichier);
  try {
    await rassembler(source(0, 1), 1);
    return source;
  } catch {
    return octetsDeLaPage;
  }
}

async function executerUneCourse(fabrique, { fichier, cote }) {
  const source = await sourceLisible(fichier);
  const enOctets = source === octetsDeLaPage;
  const avance = (lu, sur) => postMessage({ type: "avance", lu, sur });
  let fin;
  try {
    fin = await tourner(fabrique, fichier, source, { cote, enOctets, avance });
  } catch (e) {
    postMessage({ type: "arret", raison: `${e.name}: ${e.message}` });
    return;
  }
  // As bitmaps, which the page shows without a copy.
  const images = await Promise.all(fin.images.map((image) => image && createImageBitmap(image).catch(() => null)));
  const parties = enOctets ? fin.copie.map((p) => p.buffer) : [];
  postMessage({ type: "fin", ...fin, copie: enOctets ? parties : fin.copie, images }, [...images.filter(Boolean), ...parties]);
}

async function commencerUnPas(fabrique, { fichier }) {
  const source = await sourceLisible(fichier);
  try {
    const programme = await commencerPas(fabrique, TEXTE_MAIN, fichier, source, { enOctets: source === octetsDeLaPage });
    postMessage({ type: "pret", etat: programme.etat });
    return programme;
  } catch (e) {
    postMessage({ type: "arret", raison: `${e.name}: ${e.message}` });
    return null;
  }
}

async function faireUneEtape() {
  let fait;
  try {
    fait = await programmePas.suivante();
  } catch (e) {
    postMessage({ type: "arret", raison: `${e.name}: ${e.message}` });
    return;
  }
  const parties = Array.isArray(fait.copie) ? fait.copie.map((p) => p.buffer) : [];
  postMessage({ type: "fait", ...fait, copie: Array.isArray(fait.copie) ? parties : fait.copie }, parties);
}
