// The page's workers, called by name: appeler(genre, f, args) runs
// f(...args, outils) in the page's worker of that kind, which servir() set
// up with f among its functions, or on the page where no worker can start,
// and gives what f gives. This is the one module that knows the messages
// between the two ends. One worker of each kind is made at its first call
// and kept, so that a run of one kind never waits behind another kind's.
//
// What f takes last, `outils`:
//   fabrique     the program's factory (instancier())
//   signal       aborted when the page ends the run, or ends it on a new
//                choice
//   ici          whether f runs on the page's own thread
//   annoncer(v)  hands `v` to the call's annoncer, as the run goes on
//   transferer(...objets)  hands these over with f's answer (ArrayBuffers,
//                ImageBitmaps), instead of copying them
//   aSonTour(g)  g(memoire) once the runs before it in this worker (or on
//                the page, in its kind) no longer use the program's memory,
//                which this run keeps until g ends (memoireGardee())
//   sourceDuFichier(fichier)  { source, enOctets }: the file's bytes as a source of
//                chunks (noyau/blobs.js), read here where this worker may
//                read a File, or else sent by the page (WebKitGTK lets no
//                worker of a page opened from disk read a Blob), and
//                whether they come that way
//
// f answers an object, whose fields made by enParties(parts) reach the
// caller as a Blob of those parts; or avecSuite(objet, fonctions): the
// caller gets the object's fields and, beside them, those functions, which
// call the same run's functions by name; the run goes on until one answers
// plainly, it fails, or the page ends it. Each of those functions takes
// the `outils` of its own call last: what it hands over goes with its own
// answer.
import { LECTURE, morceaux, rassembler, sourceDe } from "../noyau/blobs.js";
import { memoireGardee } from "./memoire.js";

// Why a call failed where it is no fault of its own: no worker of this page
// can start, or the file cannot be read (it has gone since it was chosen).
export const SANS_TRAVAILLEUR = new Error("no worker");
export const ILLISIBLE = new Error("unreadable");
const illisible = (raison) => /NotFound|NotReadable/.test(raison);
const raisonDe = (e) => `${e.name}: ${e.message}`;
// Why a call failed, from the words that the worker sent (an ECHEC with
// `erreur` instead is the worker itself failing: travailleurDe()).
const raisonDuTravailleur = (raison) => (illisible(raison) ? ILLISIBLE : new Error(raison));

const SUITE = Symbol("suite");
export const avecSuite = (valeur, fonctions) => ({ [SUITE]: fonctions, valeur });

// A Blob's parts (Uint8Arrays, TRANCHE bytes at most each), which a worker
// hands over and the page makes the Blob of: WebKit would have the page's
// thread take in a Blob made in a worker whose file came from the page, and
// hold still meanwhile. On the page, the Blob at once.
class Parties {
  constructor(parties, type) {
    Object.assign(this, { parties, type });
  }
}
export const enParties = (parties, type) => new Parties(parties, type);
// The pictures that an answer dropped holds, closed now, rather than at the
// next collection.
const fermer = (valeur) => {
  const image = (x) => typeof ImageBitmap !== "undefined" && x instanceof ImageBitmap;
  for (const v of Object.values(valeur?.constructor === Object ? valeur : {})) {
    for (const x of Array.isArray(v) ? v : [v]) if (image(x)) x.close();
  }
};
// An answer's fields, each as f(v) gives it (where it is an object's).
const champs = (valeur, f) => (valeur?.constructor === Object ?
  Object.fromEntries(Object.entries(valeur).map(([cle, v]) => [cle, f(v)])) : valeur);
const PARTIES = "parties d'un Blob"; // the field that holds them in a message

// The messages, each with the id of the call that it belongs to, which the
// page gives; each end drops a message of a call that has ended there.
// From the page:
const APPEL = "appel"; // { id, nom, args, limites }: call the function `nom`
const SUITE_DE = "suite"; // { id, nom, args }: call a function that the call's answer offered
const ARRET = "arret"; // { id }: end the call; its reads fail, and nothing more of it is sent
const OCTETS = "octets"; // { id, octets, dernier }: the next bytes that LIRE asked for, handed over
// From the worker:
const ECOUTE = "ecoute"; // {}: once, as it starts; one that fails before did not start
const NOUVELLE = "nouvelle"; // { id, valeur }: what the function said with annoncer()
const LIRE = "lire"; // { id, debut, fin }: the page is to send these bytes of the call's file
const REPONSE = "reponse"; // { id, valeur, suites }: its answer, and the names of the functions it offers
const ECHEC = "echec"; // { id, raison }: it failed

// ---- The page's end ----

// Set once by preparerLesTravailleurs(): the program's factory, the
// memory's limits ({ initiale, maximale } in bytes, as memoireGardee()
// takes them) and how to make a worker (one of the page's own script).
const reglages = { fabrique: null, limites: null, faire: null };
export function preparerLesTravailleurs(fabrique, limites, faireUnTravailleur) {
  Object.assign(reglages, { fabrique, limites, faire: faireUnTravailleur });
}

// The workers by kind, made at their first call and kept: { travailleur,
// ecoute, its first word come; appels, the calls going on in it by id }.
// One that fails once it has started is made anew for the next call; one
// that fails before did not start, and none is asked again (the page's
// policy does not change).
const travailleurs = new Map();
let refuses = false;
let dernierId = 0;
// Where no worker can start, the page's own memory for each kind.
const gardeesSurLaPage = new Map();

function travailleurDe(genre) {
  if (refuses) return null;
  if (travailleurs.has(genre)) return travailleurs.get(genre);
  let travailleur;
  try {
    travailleur = reglages.faire();
  } catch {
    refuses = true;
    return null;
  }
  const t = { travailleur, ecoute: false, appels: new Map() };
  travailleur.onmessage = ({ data }) => {
    if (data.type === ECOUTE) t.ecoute = true;
    else if (t.appels.has(data.id)) t.appels.get(data.id)(data);
    else if (data.type === REPONSE) fermer(data.valeur); // nothing of a call that has ended
  };
  travailleur.onerror = (e) => {
    e.preventDefault?.();
    travailleur.terminate();
    if (travailleurs.get(genre) === t) travailleurs.delete(genre);
    refuses ||= !t.ecoute;
    const raison = t.ecoute ? new Error(e.message) : SANS_TRAVAILLEUR;
    for (const recevoir of [...t.appels.values()]) recevoir({ type: ECHEC, erreur: raison });
  };
  travailleurs.set(genre, t);
  return t;
}

// f(...args) in the worker of kind `genre`, as the head of this module says.
// options:
//   signal    a new choice aborts it, which ends it in the worker too; the
//             call then rejects with the signal's reason
//   fichier   the File whose bytes the page sends where the worker asks
//   annoncer  called with what f announces
//   lieu      "partout" (in a worker, or on the page where none can start),
//             "travailleur" (it rejects with SANS_TRAVAILLEUR then) or
//             "page" (on the page's own thread)
// Rejects with ILLISIBLE where the file cannot be read.
export async function appeler(genre, f, args, { signal, fichier = null, annoncer = () => {}, lieu = "partout" }) {
  if (lieu !== "page") {
    try {
      return await dansLeTravailleur(genre, f.name, args, { signal, fichier, annoncer });
    } catch (e) {
      if (e !== SANS_TRAVAILLEUR || lieu === "travailleur") throw e;
    }
  }
  return surLaPage(genre, f, args, { signal, annoncer });
}

// One call in the worker of kind `genre`: { t, the worker; id; signal;
// attente, the answer awaited, { resolve, reject }; suites, the functions
// that its answers offer }. Its answers come one at a time, each awaited
// before the next call of a function that it offers.
function dansLeTravailleur(genre, nom, args, { signal, fichier, annoncer }) {
  if (signal.aborted) return Promise.reject(signal.reason);
  const t = travailleurDe(genre);
  if (!t) return Promise.reject(SANS_TRAVAILLEUR);
  const appel = { t, id: ++dernierId, signal, attente: null, suites: {} };
  const surAbandon = () => arreter(appel, signal.reason);
  appel.finir = () => {
    t.appels.delete(appel.id);
    signal.removeEventListener("abort", surAbandon);
  };
  signal.addEventListener("abort", surAbandon);
  t.appels.set(appel.id, (data) => {
    if (data.type === NOUVELLE) annoncer(data.valeur);
    else if (data.type === LIRE) envoyerLesOctets(appel, fichier, data).catch(() => arreter(appel, ILLISIBLE));
    else if (data.type === ECHEC) echouer(appel, data.erreur ?? raisonDuTravailleur(data.raison));
    else if (data.type === REPONSE) recevoir(appel, data);
  });
  return demander(appel, { type: APPEL, nom, args, limites: reglages.limites });
}

const enCours = ({ t, id }) => t.appels.has(id);

function demander(appel, message) {
  return new Promise((resolve, reject) => {
    if (!enCours(appel)) return reject(appel.signal.reason ?? new Error("the call has ended"));
    appel.attente = { resolve, reject };
    try {
      appel.t.travailleur.postMessage({ ...message, id: appel.id });
    } catch (e) {
      arreter(appel, e); // arguments that cannot go to a worker
    }
  });
}

function echouer(appel, raison) {
  if (!enCours(appel)) return;
  appel.finir();
  appel.attente?.reject(raison);
}

// Ends the call in the worker too.
function arreter(appel, raison) {
  if (enCours(appel)) appel.t.travailleur.postMessage({ type: ARRET, id: appel.id });
  echouer(appel, raison);
}

// An answer, and the functions that it offers beside it. Until its Blobs
// are made, a new choice still ends the call.
async function recevoir(appel, { valeur, suites }) {
  const reponse = await rassemblerLesParties(valeur, appel.signal);
  if (appel.signal.aborted) return fermer(valeur);
  if (suites.length === 0) appel.finir();
  const offertes = Object.fromEntries(suites.map((n) =>
    [n, (appel.suites[n] ??= (...a) => demander(appel, { type: SUITE_DE, nom: n, args: a }))]));
  const { resolve } = appel.attente;
  appel.attente = null;
  resolve(suites.length === 0 ? reponse : { ...reponse, ...offertes });
}

// A buffer whose bytes have been copied elsewhere, given back now rather
// than at the next collection: WebKit's allocator gives its heap back to
// the kernel in pieces, and each piece costs a mapping of the process
// (docs/performance.md, "WebKitGTK's mappings"). Where the engine cannot,
// the collector will.
const rendre = (buffer) => buffer.detached === false && buffer.transfer(0);

// The answer with each field that came as parts made a Blob of them, by
// one part at a time, so that the page answers between two: WebKit copies
// each on the page's thread.
async function rassemblerLesParties(valeur, signal) {
  const blobs = new Map();
  for (const v of Object.values(valeur?.constructor === Object ? valeur : {})) {
    if (!v?.[PARTIES]) continue;
    const faits = [];
    for (const partie of v[PARTIES]) {
      faits.push(new Blob([partie]));
      rendre(partie);
      await new Promise((resolve) => setTimeout(resolve));
      if (signal.aborted) return null;
    }
    blobs.set(v, new Blob(faits, { type: v.type }));
  }
  return champs(valeur, (v) => blobs.get(v) ?? v);
}

// The bytes that a worker which may not read the file asks for, a chunk at
// a time, each handed over, then an empty last one.
async function envoyerLesOctets({ t: { travailleur }, id, signal }, fichier, { debut, fin }) {
  // A slice of LECTURE bytes at a time: WebKitGTK reads a slice in chunks
  // that its page's thread takes in whole, and a whole picture's would hold it.
  for (let k = debut; k < fin; k += LECTURE) {
    for await (const morceau of morceaux(fichier.slice(k, Math.min(fin, k + LECTURE)))) {
      if (signal.aborted) return;
      const seul = morceau.byteOffset === 0 && morceau.byteLength === morceau.buffer.byteLength;
      const octets = seul ? morceau.buffer : morceau.slice().buffer;
      travailleur.postMessage({ type: OCTETS, id, octets, dernier: false }, [octets]);
    }
  }
  travailleur.postMessage({ type: OCTETS, id, octets: new ArrayBuffer(0), dernier: true });
}

// Without a worker: f on the page's own thread, which answers nothing while
// the program runs, with the page's memory for this kind.
async function surLaPage(genre, f, args, { signal, annoncer }) {
  if (!gardeesSurLaPage.has(genre)) gardeesSurLaPage.set(genre, memoireGardee(reglages.limites));
  const gardee = gardeesSurLaPage.get(genre);
  const outils = {
    fabrique: reglages.fabrique, signal, ici: true, annoncer, transferer: () => {},
    aSonTour: (g) => gardee.aSonTour((m) => {
      signal.throwIfAborted(); // ended before its turn
      return g(m);
    }),
    sourceDuFichier: async (fichier) => ({ source: sourceDe(fichier), enOctets: false }),
  };
  const appel = async (g, a) => {
    let reponse;
    try {
      reponse = await g(...a, outils);
    } catch (e) {
      throw signal.aborted ? e : illisible(e.name) ? ILLISIBLE : e;
    }
    const suites = reponse?.[SUITE];
    const enBlob = (v) => (v instanceof Parties ? new Blob(v.parties, { type: v.type }) : v);
    const valeur = champs(suites ? reponse.valeur : reponse, enBlob);
    if (!suites) return valeur;
    return { ...valeur, ...Object.fromEntries(Object.entries(suites).map(([n, h]) => [n, (...b) => appel(h, b)])) };
  };
  return appel(f, args);
}

// ---- The worker's end ----

// Answers the page's calls of `fonctions` (each called by its name), with
// the program's factory `fabrique`, on `port` (the worker's own scope; a
// test gives one end of a channel). `lecture: "page"` has every file's bytes
// come from the page, as in WebKitGTK.
export function servir(fabrique, fonctions, port = globalThis, { lecture = "ici" } = {}) {
  const parNom = new Map();
  for (const f of fonctions) {
    if (parNom.has(f.name)) throw new Error(`two functions called ${f.name}`);
    parNom.set(f.name, f);
  }
  const serveur = { port, fabrique, lecture, gardee: null, appels: new Map(), recus: [], reveil: () => {} };
  port.onmessage = ({ data }) => {
    const appel = serveur.appels.get(data.id);
    if (data.type === OCTETS) {
      if (appel) serveur.recus.push(data);
      serveur.reveil();
    } else if (data.type === ARRET) {
      appel?.controleur.abort();
      serveur.appels.delete(data.id);
      serveur.reveil();
    } else if (data.type === APPEL) {
      serveur.gardee ??= memoireGardee(data.limites);
      serveur.appels.set(data.id, { controleur: new AbortController(), suites: {} });
      repondre(serveur, data.id, parNom.get(data.nom), data.args);
    } else if (data.type === SUITE_DE) {
      repondre(serveur, data.id, appel?.suites[data.nom], data.args);
    }
  };
  port.postMessage({ type: ECOUTE });
}

// Calls f for the call `id`, and sends its answer, unless the call has
// ended meanwhile: what it would have handed over is then closed.
async function repondre(serveur, id, f, args) {
  const appel = serveur.appels.get(id);
  const transfert = [];
  let reponse;
  try {
    if (!appel || !f) throw new Error(`nothing to call for call ${id}`);
    reponse = await f(...args, outilsDuTravailleur(serveur, id, appel.controleur.signal, transfert));
  } catch (e) {
    for (const objet of transfert) objet.close?.();
    if (serveur.appels.delete(id) || !appel) serveur.port.postMessage({ type: ECHEC, id, raison: raisonDe(e) });
    return;
  }
  if (serveur.appels.get(id) !== appel) {
    for (const objet of transfert) objet.close?.();
    return;
  }
  const suites = reponse?.[SUITE];
  try {
    serveur.port.postMessage({ type: REPONSE, id, valeur: enMessage(suites ? reponse.valeur : reponse, transfert),
      suites: Object.keys(suites ?? {}) }, transfert);
  } catch (e) {
    for (const objet of transfert) objet.close?.();
    serveur.appels.delete(id);
    appel.controleur.abort(e); // a run that goes on lets its memory go
    serveur.port.postMessage({ type: ECHEC, id, raison: raisonDe(e) }); // an answer that cannot go to the page
    return;
  }
  if (suites) appel.suites = suites;
  else serveur.appels.delete(id);
}

// The answer as it goes: each field made by enParties() as its parts'
// buffers, handed over.
function enMessage(valeur, transfert) {
  return champs(valeur, (v) => {
    if (!(v instanceof Parties)) return v;
    const buffers = v.parties.map((p) => p.buffer);
    transfert.push(...buffers);
    return { [PARTIES]: buffers, type: v.type };
  });
}

function outilsDuTravailleur(serveur, id, signal, transfert) {
  return {
    fabrique: serveur.fabrique, signal, ici: false,
    annoncer: (valeur) => serveur.appels.has(id) && serveur.port.postMessage({ type: NOUVELLE, id, valeur }),
    transferer: (...objets) => transfert.push(...objets),
    aSonTour: (g) => serveur.gardee.aSonTour((m) => {
      signal.throwIfAborted(); // ended before its turn
      return g(m);
    }),
    sourceDuFichier: (fichier) => sourceDuTravailleur(serveur, id, fichier, signal),
  };
}

// The file's slices where this worker may read it, or else the page's.
async function sourceDuTravailleur(serveur, id, fichier, signal) {
  const source = sourceDe(fichier);
  try {
    if (serveur.lecture === "page") throw new Error("the page sends the bytes");
    await rassembler(source(0, 1), 1);
    return { source, enOctets: false };
  } catch {
    return { source: octetsDeLaPage(serveur, id, signal), enOctets: true };
  }
}

// The bytes that the page sends for call `id`, as a source of chunks. Once
// its reader has had enough, what is left of the range is let go, so that
// the next range starts with its own; an ended call's reader fails.
function octetsDeLaPage(serveur, id, signal) {
  return async function* (debut, fin) {
    if (serveur.appels.has(id)) serveur.port.postMessage({ type: LIRE, id, debut, fin });
    let dernier = false;
    const suivant = async () => {
      for (;;) {
        signal.throwIfAborted();
        while (serveur.recus.length > 0 && serveur.recus[0].id !== id) serveur.recus.shift(); // an ended call's
        if (serveur.recus.length > 0) break;
        await new Promise((resolve) => (serveur.reveil = resolve));
      }
      const recu = serveur.recus.shift();
      dernier = recu.dernier;
      return new Uint8Array(recu.octets);
    };
    try {
      while (!dernier) {
        const morceau = await suivant();
        yield morceau;
        rendre(morceau.buffer); // its reader has taken what it wanted of it
      }
    } finally {
      while (!dernier && !signal.aborted) await suivant();
    }
  };
}
