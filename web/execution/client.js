// The page's end of the runs: the program in a worker made from the page's
// own script (travailleur.js, and its messages there), or here where no
// worker can start.
import { morceaux, sourceDe } from "../noyau/blobs.js";
import { commencerPas } from "./etapes.js";
import { tourner } from "./programme.js";

export const PAS_DE_TRAVAILLEUR = new Error("no worker");
export const ILLISIBLE = new Error("unreadable");
// A file that has gone since it was chosen cannot be read.
const illisible = (raison) => /NotFound|NotReadable/.test(raison);

// The blob: URL of the page's own script, which each worker starts from.
let scriptDesTravailleurs = null;
export function preparerLesTravailleurs(script) {
  scriptDesTravailleurs = URL.createObjectURL(new Blob([script], { type: "text/javascript" }));
}

// A worker made from the page's script for a run on `fichier`, started with
// `message` (travailleur.js): the page answers its "lire" itself, sending
// the file's bytes, and each other message but "arret" goes to
// recevoir(data). echec(raison) is called once if the run fails: with
// PAS_DE_TRAVAILLEUR where the worker did not start (one that fails before
// its first message, which the browser or its policy refused), ILLISIBLE
// where the file cannot be read, the signal's reason on a new choice. Gives
// { travailleur, parLaPage() }, whether the page sent the bytes, or null.
function lancerTravailleur(fichier, signal, message, recevoir, echec) {
  let travailleur;
  try {
    travailleur = new Worker(scriptDesTravailleurs);
  } catch {
    echec(PAS_DE_TRAVAILLEUR);
    return null;
  }
  let parti = false;
  let parLaPage = false;
  const arreter = (raison) => {
    travailleur.terminate();
    echec(raison);
  };
  signal.addEventListener("abort", () => arreter(signal.reason));
  travailleur.onmessage = ({ data }) => {
    if (data.type === "lire") {
      parLaPage = true;
      envoyer(travailleur, fichier, data, signal).catch(() => arreter(ILLISIBLE));
    } else if (data.type === "arret") {
      arreter(illisible(data.raison) ? ILLISIBLE : new Error(data.raison));
    } else {
      parti = true;
      recevoir(data);
    }
  };
  travailleur.onerror = (e) => {
    e.preventDefault();
    arreter(parti ? new Error(e.message) : PAS_DE_TRAVAILLEUR);
  };
  travailleur.postMessage(message);
  return { travailleur, parLaPage: () => parLaPage };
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
    const lance = lancerTravailleur(fichier, signal, { type: "executer", fichier, cote }, async (data) => {
      if (data.type === "parti") {
        annoncer("lecture");
      } else if (data.type === "avance") {
        annoncerLaLecture(annoncer, data.lu, data.sur);
      } else if (data.type === "fin") {
        lance.travailleur.terminate();
        // A new choice meanwhile has rejected this run already.
        const copie = Array.isArray(data.copie) ? await enBlob(data.copie, signal) : data.copie;
        if (copie) resolve({ ...data, copie, parLaPage: lance.parLaPage() });
      }
    }, reject);
  });
}

// The bytes that a worker which may not read the file asks for, a chunk at
// a time, each handed over, then an empty last one.
async function envoyer(travailleur, fichier, { debut, fin }, signal) {
  for await (const morceau of morceaux(fichier.slice(debut, fin))) {
    if (signal.aborted) return;
    const seul = morceau.byteOffset === 0 && morceau.byteLength === morceau.buffer.byteLength;
    const octets = seul ? morceau.buffer : morceau.slice().buffer;
    travailleur.postMessage({ type: "morceau", octets, dernier: false }, [octets]);
  }
  travailleur.postMessage({ type: "morceau", octets: new ArrayBuffer(0), dernier: true });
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
    return { ...await tourner(fabrique, fichier, sourceDe(fichier), { cote, enOctets: false, avance }), parLaPage: true };
  } catch (e) {
    throw signal.aborted ? e : illisible(e.name) ? ILLISIBLE : e;
  }
}

// A message for another worker, off the page's thread, and its answer; an
// "arret" rejects.
export function ailleurs(message, signal) {
  return new Promise((resolve, reject) => {
    const travailleur = new Worker(scriptDesTravailleurs);
    signal.addEventListener("abort", () => {
      travailleur.terminate();
      reject(signal.reason);
    });
    travailleur.onmessage = ({ data }) => {
      travailleur.terminate();
      if (data.type === "arret") reject(new Error(data.raison));
      else resolve(data);
    };
    travailleur.onerror = (e) => {
      e.preventDefault();
      travailleur.terminate();
      reject(new Error(e.message));
    };
    travailleur.postMessage(message);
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
    const pas = await commencerPas(fabrique, texteMain, fichier, sourceDe(fichier), { enOctets: false });
    return { etat: pas.etat, suivante: () => pas.suivante() };
  }
}

function pasDansUnTravailleur(fichier, signal) {
  return new Promise((resolve, reject) => {
    let attendue = { reject }; // what waits for the worker's next word
    const suivante = () => new Promise((ok, ko) => {
      attendue = { resolve: ok, reject: ko };
      lance.travailleur.postMessage({ type: "etape" });
    });
    const lance = lancerTravailleur(fichier, signal, { type: "pas", fichier }, async (data) => {
      if (data.type === "pret") resolve({ etat: data.etat, suivante });
      else if (data.type === "fait") {
        if (data.copie !== null) lance.travailleur.terminate(); // the last stage
        if (Array.isArray(data.copie)) data.copie = await enBlob(data.copie, signal);
        if (!signal.aborted) attendue.resolve(data);
      }
    }, (raison) => attendue.reject(raison));
  });
}
