"use strict";
// The page: it takes a file, says how the run goes in its status line, and
// runs the program in a worker made from this same script (travailleur.js),
// or here where no worker can start; resultats.js shows what came of it.

// What the page holds: its elements, its worker's script, the run shown
// (a new choice aborts it) and its copy's blob: URL, which the next run
// releases.
const ici = {};
const PAS_DE_TRAVAILLEUR = new Error("no worker");
const ILLISIBLE = new Error("unreadable");
// A file that has gone since it was chosen cannot be read.
const illisible = (raison) => /NotFound|NotReadable/.test(raison);

function page(script) {
  const par = (id) => document.getElementById(id);
  Object.assign(ici, {
    entree: par("fichier"),
    etat: par("etat"),
    avancement: par("avancement"),
    journal: par("console"),
    lienCopie: par("copie"),
    cadres: [par("image-originale"), par("image-copie")],
    explication: par("explication-contenu"),
    memoire: par("memoire").textContent,
    source: URL.createObjectURL(new Blob([script], { type: "text/javascript" })),
    tour: new AbortController(),
    adresse: null,
    // The pictures are drawn at most at the screen's size.
    plus: Math.max(screen.width, screen.height) * devicePixelRatio,
  });
  ici.octets = vueDesOctets(ici.cadres); // octets_vue.js
  ici.pasAPas = sectionPasAPas(); // pas_a_pas_vue.js

  // 1. Take the file, from the input or dropped anywhere on the page.
  ici.entree.addEventListener("change", () => {
    if (ici.entree.files.length > 0) lancer(ici.entree.files[0]);
  });
  document.addEventListener("dragover", (e) => {
    e.preventDefault(); // or the browser opens the file instead
    document.body.classList.add("depot");
  });
  document.addEventListener("dragleave", (e) => {
    if (e.relatedTarget === null) document.body.classList.remove("depot");
  });
  document.addEventListener("drop", (e) => {
    e.preventDefault();
    document.body.classList.remove("depot");
    if (e.dataTransfer.files.length > 0) lancer(e.dataTransfer.files[0]);
  });
}

// The status line, and its progress bar: `fait` from 0 to 1, or null for
// a bar that only says that something is going on.
function dire(texte, fait = null) {
  ici.etat.textContent = texte;
  ici.avancement.hidden = false;
  if (fait === null) ici.avancement.removeAttribute("value");
  else ici.avancement.value = fait;
}

function finir(texte) {
  ici.avancement.hidden = true;
  ici.etat.textContent = texte;
}

async function lancer(fichier) {
  ici.tour.abort();
  ici.tour = new AbortController();
  const { signal } = ici.tour;
  ici.pasAPas.arreter();
  if (ici.adresse) URL.revokeObjectURL(ici.adresse);
  ici.adresse = null;
  ici.journal.textContent = "";
  ici.lienCopie.textContent = "";
  for (const cadre of ici.cadres) cadre.replaceChildren();
  ici.octets.effacer();
  section([{ texte: "Le programme n'a pas encore fini." }]);
  let fin;
  try {
    fin = await dansUnTravailleur(fichier, signal).catch((e) => {
      if (e !== PAS_DE_TRAVAILLEUR) throw e;
      return surLaPage(fichier, signal);
    });
  } catch (e) {
    if (signal.aborted) return;
    if (e === ILLISIBLE) {
      finir(`Impossible de lire ${fichier.name}.`);
      section([{ texte: "Le navigateur n'a pas pu lire ce fichier\u00a0: il a peut-être été déplacé ou effacé depuis " +
        "qu'il a été choisi. Le programme n'a rien lu, et n'a rien écrit." }]);
    } else {
      finir("Le programme s'est arrêté avant la fin.");
      section([{ texte: "Le programme s'est arrêté avant d'écrire sa copie\u00a0: il n'y a rien à expliquer." }]);
    }
    return;
  }
  if (!signal.aborted) await montrer(fichier, fin, signal);
  if (!signal.aborted) ici.pasAPas.proposer(fichier);
}

// What the worker says of the read, in the status line.
function avance(fichier, lu, sur) {
  if (lu < sur) dire(`Lecture de ${fichier.name}…`, lu / sur);
  else dire("Le programme tourne…");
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
    travailleur = new Worker(ici.source);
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

// 2. Run the program in a worker, and say how far it has got. Gives the
// worker's "fin", the copy as a Blob, and whether the page read the file
// for it.
function dansUnTravailleur(fichier, signal) {
  return new Promise((resolve, reject) => {
    dire("Démarrage du programme…");
    const lance = lancerTravailleur(fichier, signal, { type: "executer", fichier, plus: ici.plus }, async (data) => {
      if (data.type === "parti") {
        dire(`Lecture de ${fichier.name}…`);
      } else if (data.type === "avance") {
        avance(fichier, data.lu, data.sur);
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
async function enBlob(morceaux, signal) {
  const parties = [];
  for (const morceau of morceaux) {
    parties.push(new Blob([morceau]));
    await new Promise((resolve) => setTimeout(resolve));
    if (signal.aborted) return null;
  }
  return new Blob(parties, { type: "image/bmp" });
}

// Without a worker, as before one: the same run, on the page's thread,
// which answers nothing while the program runs.
async function surLaPage(fichier, signal) {
  dire(`Lecture de ${fichier.name}…`);
  const o = { plus: ici.plus, enOctets: false };
  o.avance = (lu, sur) => {
    if (signal.aborted) throw signal.reason;
    if (lu < sur) return avance(fichier, lu, sur);
    dire("Le programme tourne sur la page même, qui ne répond plus jusqu'à la fin…");
    // Let the words show before the page stops.
    return new Promise((resolve) => setTimeout(resolve, 50));
  };
  try {
    return { ...await tourner(fichier, sourceDe(fichier), o), parLaPage: true };
  } catch (e) {
    throw signal.aborted ? e : illisible(e.name) ? ILLISIBLE : e;
  }
}

// A message for another worker, off the page's thread, and its answer; an
// "arret" rejects.
function ailleurs(message, signal) {
  return new Promise((resolve, reject) => {
    const travailleur = new Worker(ici.source);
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
