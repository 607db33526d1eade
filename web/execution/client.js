// The page's end of the runs: the program in workers made from the page's
// own script and kept (travailleur.js, and its messages there), or here
// where no worker can start.
import { LECTURE, morceaux, sourceDe } from "../noyau/blobs.js";
import { commencerPas, jusquALaFin } from "./etapes.js";
import { atelier, tourner } from "./programme.js";

export const PAS_DE_TRAVAILLEUR = new Error("no worker");
export const ILLISIBLE = new Error("unreadable");
// A file that has gone since it was chosen cannot be read.
const illisible = (raison) => /NotFound|NotReadable/.test(raison);

// Set once by preparerLesTravailleurs(): the blob: URL of the page's own
// script, which each worker starts from, and the program's memory sizes,
// { initiale, maximale } in bytes, as atelier() takes them.
let scriptDesTravailleurs = null;
let tailles = null;
export function preparerLesTravailleurs(script, taillesDeLaMemoire) {
  scriptDesTravailleurs = URL.createObjectURL(new Blob([script], { type: "text/javascript" }));
  tailles = taillesDeLaMemoire;
}

// The page's workers, one for each kind of work ("course", "pas", "aide"),
// made at its first and kept: { travailleur, ecoute, its first word come;
// courses, the runs going on in it by id }. A worker that fails once it has
// started is made anew for the next run; one that fails before did not
// start, and none is asked again (the page's policy does not change).
const travailleurs = {};
let refuses = false;
let dernierId = 0;
// Where no worker can start, the page's own memory for each kind of run.
const ateliers = {};
const atelierDeLaPage = (genre) => (ateliers[genre] ??= atelier(tailles));

function travailleurDe(genre) {
  if (refuses) return null;
  if (travailleurs[genre]) return travailleurs[genre];
  let travailleur;
  try {
    travailleur = new Worker(scriptDesTravailleurs);
  } catch {
    refuses = true;
    return null;
  }
  const t = { travailleur, ecoute: false, courses: new Map() };
  travailleur.onmessage = ({ data }) => {
    if (data.type === "ecoute") t.ecoute = true;
    else t.courses.get(data.id)?.recevoir(data); // nothing of a run that has ended
  };
  travailleur.onerror = (e) => {
    e.preventDefault();
    travailleur.terminate();
    if (travailleurs[genre] === t) delete travailleurs[genre];
    refuses ||= !t.ecoute;
    for (const course of [...t.courses.values()]) course.echec(t.ecoute ? new Error(e.message) : PAS_DE_TRAVAILLEUR);
  };
  return (travailleurs[genre] = t);
}

// A run on `fichier` in the worker of its kind, started with `message`
// (travailleur.js): the page answers its "lire" itself, sending the file's
// bytes, and each other message of the run but "arret" goes to
// recevoir(data). echec(raison) is called once if the run fails: with
// PAS_DE_TRAVAILLEUR where no worker can start, ILLISIBLE where the file
// cannot be read, the signal's reason on a new choice, which ends the run
// in the worker too. Gives { poster(message), finir(), once the run has
// given all it had to, parLaPage(), whether the page sent the bytes }, or
// null.
function lancer(genre, fichier, signal, message, recevoir, echec) {
  const t = travailleurDe(genre);
  if (!t) {
    echec(PAS_DE_TRAVAILLEUR);
    return null;
  }
  const id = ++dernierId;
  let parLaPage = false;
  const finir = () => t.courses.delete(id);
  const echouer = (raison) => {
    if (finir()) echec(raison);
  };
  const arreter = (raison) => {
    if (t.courses.has(id)) t.travailleur.postMessage({ type: "arreter", id });
    echouer(raison);
  };
  signal.addEventListener("abort", () => arreter(signal.reason), { once: true });
  t.courses.set(id, {
    echec: echouer,
    recevoir(data) {
      if (data.type === "lire") {
        parLaPage = true;
        envoyerLesOctets(t.travailleur, id, fichier, data, signal).catch(() => arreter(ILLISIBLE));
      } else if (data.type === "arret") {
        echouer(illisible(data.raison) ? ILLISIBLE : new Error(data.raison));
      } else {
        recevoir(data);
      }
    },
  });
  t.travailleur.postMessage({ ...message, id, tailles });
  return { poster: (m) => t.travailleur.postMessage({ ...m, id }), finir, parLaPage: () => parLaPage };
}

// A plain run on `fichier`, in a worker where one can start, else on the
// page (courirSurLaPage). `cote`: the pictures' largest side.
// annoncer(quoi, lu, sur) says how far it has got, quoi being "demarrage",
// "lecture" (`lu` of `sur` bytes read, where they are given), "tourne", or
// "surLaPage" where the page will not answer until the end. Gives the
// worker's "fin", the copy as a Blob, and whether the page read the file
// for it; rejects with the signal's reason on a new choice, ILLISIBLE where
// the file cannot be read.
export async function courir(fabrique, fichier, signal, { cote, annoncer }) {
  try {
    return await courirDansUnTravailleur(fichier, signal, { cote, annoncer });
  } catch (e) {
    if (e !== PAS_DE_TRAVAILLEUR) throw e;
    return courirSurLaPage(fabrique, fichier, signal, { cote, annoncer });
  }
}

const annoncerLaLecture = (annoncer, lu, sur) => (lu < sur ? annoncer("lecture", lu, sur) : annoncer("tourne"));

function courirDansUnTravailleur(fichier, signal, { cote, annoncer }) {
  return new Promise((resolve, reject) => {
    annoncer("demarrage");
    const lance = lancer("course", fichier, signal, { type: "executer", fichier, cote }, async (data) => {
      if (data.type === "parti") {
        annoncer("lecture");
      } else if (data.type === "avance") {
        annoncerLaLecture(annoncer, data.lu, data.sur);
      } else if (data.type === "fin") {
        // Until the copy is a Blob, a new choice still ends the run.
        const copie = Array.isArray(data.copie) ? await enBlob(data.copie, signal) : data.copie;
        if (!copie) return;
        lance.finir();
        resolve({ ...data, copie, parLaPage: lance.parLaPage() });
      }
    }, reject);
  });
}

// The bytes that a worker which may not read the file asks for, a chunk at
// a time, each handed over, then an empty last one.
async function envoyerLesOctets(travailleur, id, fichier, { debut, fin }, signal) {
  // A slice of LECTURE bytes at a time: WebKitGTK reads a slice in chunks
  // that its page's thread takes in whole, and a whole picture's would hold it.
  for (let k = debut; k < fin; k += LECTURE) {
    for await (const morceau of morceaux(fichier.slice(k, Math.min(fin, k + LECTURE)))) {
      if (signal.aborted) return;
      const seul = morceau.byteOffset === 0 && morceau.byteLength === morceau.buffer.byteLength;
      const octets = seul ? morceau.buffer : morceau.slice().buffer;
      travailleur.postMessage({ type: "morceau", id, octets, dernier: false }, [octets]);
    }
  }
  travailleur.postMessage({ type: "morceau", id, octets: new ArrayBuffer(0), dernier: true });
}

// The copy's bytes into a Blob by its parts, TRANCHE bytes at most each, so
// that the page answers between two: WebKit copies each on the page's
// thread.
async function enBlob(parts, signal) {
  const parties = [];
  for (const part of parts) {
    parties.push(new Blob([part]));
    await new Promise((resolve) => setTimeout(resolve));
    if (signal.aborted) return null;
  }
  return new Blob(parties, { type: "image/bmp" });
}

// Without a worker, as before one: the same run, on the page's thread,
// which answers nothing while the program runs.
async function courirSurLaPage(fabrique, fichier, signal, { cote, annoncer }) {
  annoncer("lecture");
  const avance = (lu, sur) => {
    if (signal.aborted) throw signal.reason;
    if (lu < sur) return annoncer("lecture", lu, sur);
    annoncer("surLaPage");
    // Let the words show before the page stops.
    return new Promise((resolve) => setTimeout(resolve, 50));
  };
  try {
    const fin = await atelierDeLaPage("course").tour((memoire) => {
      signal.throwIfAborted(); // ended before its turn
      return tourner(fabrique, fichier, sourceDe(fichier), { cote, enOctets: false, avance, memoire, signal });
    });
    return { ...fin, parLaPage: true };
  } catch (e) {
    throw signal.aborted ? e : illisible(e.name) ? ILLISIBLE : e;
  }
}

// A message for the worker that draws and counts, off the page's thread,
// and its answer; an "arret" rejects.
export function ailleurs(message, signal) {
  return new Promise((resolve, reject) => {
    const lance = lancer("aide", null, signal, message, (data) => {
      lance.finir();
      resolve(data);
    }, reject);
  });
}

// A stepped run on `fichier` ("pas", then "etape": travailleur.js) in a
// worker, or here where none can start: { etat, suivante() }, as
// commencerPas() gives them, each stage's copy as a Blob.
export async function demarrerPas(fabrique, texteMain, fichier, signal) {
  try {
    return await pasDansUnTravailleur(fichier, signal);
  } catch (e) {
    if (e !== PAS_DE_TRAVAILLEUR) throw e;
    return pasSurLaPage(fabrique, texteMain, fichier, signal);
  }
}

function pasDansUnTravailleur(fichier, signal) {
  return new Promise((resolve, reject) => {
    let attendue = { reject }; // what waits for the worker's next word
    const suivante = () => new Promise((ok, ko) => {
      attendue = { resolve: ok, reject: ko };
      lance.poster({ type: "etape" });
    });
    const lance = lancer("pas", fichier, signal, { type: "pas", fichier }, async (data) => {
      if (data.type === "pret") resolve({ etat: data.etat, suivante });
      else if (data.type === "fait") {
        if (Array.isArray(data.copie)) data.copie = await enBlob(data.copie, signal);
        if (signal.aborted) return; // and so rejected
        if (data.copie !== null) lance.finir(); // the last stage
        attendue.resolve(data);
      }
    }, (raison) => attendue.reject(raison));
  });
}

// On the page's own memory for stepped runs, which it keeps until it ends.
function pasSurLaPage(fabrique, texteMain, fichier, signal) {
  return new Promise((resolve, reject) => {
    atelierDeLaPage("pas").tour(async (memoire) => {
      try {
        signal.throwIfAborted(); // ended before its turn
        const pas = jusquALaFin(await commencerPas(fabrique, texteMain, fichier, sourceDe(fichier),
          { enOctets: false, memoire, signal }), signal);
        resolve(pas);
        await pas.fin;
      } catch (e) {
        reject(e);
      }
    });
  });
}
