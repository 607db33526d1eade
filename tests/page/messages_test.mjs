// The page's workers called by name (web/execution/messages.js), under Node:
// each "worker" is servir() on one end of a MessageChannel, and the page's
// end calls it through the other, as the page does through a Worker. Calls
// and their answers, what a function announces and hands over, the bytes
// that the page sends where the worker may not read the file, a run that
// goes on with functions of its own, an aborted run and the messages still
// on their way from it, a worker that fails, and the page's own thread
// where no worker can start.
//
//   node tests/page/messages_test.mjs
//
// One line a case, then "N passed, N failed"; exit status 1 on a failure.
import { setTimeout as sleep } from "node:timers/promises";
import { tally } from "./textes.mjs";
import { travailleurSurUnCanal } from "./travailleur_sur_un_canal.mjs";
// The sizes of the buffers that the module gives back as soon as their
// bytes are copied elsewhere.
import { rendus } from "./transfert.mjs";

const MODULE = new URL("../../web/execution/messages.js", import.meta.url).href;
// The program's memory, as small as WebAssembly allows.
const LIMITES = { initiale: 65536, maximale: 65536 };

// The functions served, written against one instance of the module `M`.
// `vu` records what the worker's side saw.
function fonctions(M, vu) {
  return [
    async function doubler(n, { annoncer, ici }) {
      annoncer({ moitie: n });
      return { double: 2 * n, ici };
    },
    async function lireLeFichier(fichier, { sourceDuFichier }) {
      const { source, enOctets } = await sourceDuFichier(fichier);
      const octets = [];
      for await (const morceau of source(1, fichier.size)) octets.push(...morceau);
      return { octets, enOctets };
    },
    async function remettre({ transferer }) {
      vu.tampon = new Uint8Array([7, 8, 9]).buffer;
      transferer(vu.tampon);
      return { tampon: vu.tampon, copie: M.enParties([Uint8Array.of(1, 2), Uint8Array.of(3)], "image/bmp") };
    },
    // Announces until it is ended, then answers all the same.
    async function bavarder({ annoncer, signal }) {
      vu.fin = new Promise((resolve) => signal.addEventListener("abort", resolve));
      for (let k = 0; !signal.aborted; k++) {
        for (let i = 0; i < 20; i++) annoncer(k); // some on their way as the page ends it
        await sleep(1);
      }
      vu.arrete = true;
      return { apres: "l'arrêt" };
    },
    async function compter(jusqua, { signal }) {
      const suivant = (n) => async () => {
        vu.comptes.push(n);
        signal.throwIfAborted();
        return n < jusqua ? M.avecSuite({ n }, { plus: suivant(n + 1) }) : { n };
      };
      return M.avecSuite({ n: 0 }, { plus: suivant(1) });
    },
    async function echouer(nom) {
      const e = new Error("it went wrong");
      e.name = nom;
      throw e;
    },
    async function tenirLaMemoire(nom, duree, { aSonTour }) {
      return aSonTour(async (memoire) => {
        const octets = new Uint8Array(memoire.buffer);
        vu.tours.push(`${nom} starts on ${octets[0]}`);
        octets[0] = 1; // the next run must find it zeroed
        await sleep(duree);
        vu.tours.push(`${nom} ends`);
        return { nom };
      });
    },
  ];
}

// A fresh instance of the module (its workers are its own), set up as the
// page sets it up, with `faire` making each worker.
async function page(nom, faire) {
  const M = await import(`${MODULE}?${nom}`);
  const vu = { tours: [], faits: [], comptes: [], recus: [] };
  M.preparerLesTravailleurs(null, LIMITES, () => {
    const t = faire(M, vu);
    vu.faits.push(t);
    return t;
  });
  return { M, vu };
}

const sansSignal = () => new AbortController().signal;
const erreur = (promesse) => promesse.then(() => null, (e) => e);
const differe = (what, got, want) =>
  (JSON.stringify(got) === JSON.stringify(want) ? "" : `${what}: got ${JSON.stringify(got)}, want ${JSON.stringify(want)}`);
const premier = (...raisons) => raisons.find(Boolean) ?? "";

const { check, end } = tally();
const cas = (nom, f) => check(nom, f, 10);
// A worker of the module `M` on a channel, whose functions record in `vu`.
const fauxTravailleur = (M, vu, options) => travailleurSurUnCanal(M, null, fonctions(M, vu), options, vu.recus);

const { M, vu } = await page("travailleur", (m, v) => fauxTravailleur(m, v));
const lisant = await page("lecture-par-la-page", (m, v) => fauxTravailleur(m, v, { lecture: "page" }));
const fichier = new Blob([Uint8Array.of(10, 11, 12, 13, 14)]);

await cas("a call by name gives the function's answer, and what it announced", async () => {
  const annonces = [];
  const [doubler] = fonctions(M, vu);
  const r = await M.appeler("a", doubler, [21],
    { signal: sansSignal(), annoncer: (v) => annonces.push(v) });
  return premier(differe("answer", r, { double: 42, ici: false }), differe("announced", annonces, [{ moitie: 21 }]));
});

await cas("a worker that may read the file reads it; one that may not has the page send it, and gives each chunk back once read", async () => {
  const [, lireLeFichier] = fonctions(M, vu);
  const ici = await M.appeler("a", lireLeFichier, [fichier], { signal: sansSignal(), fichier });
  rendus.length = 0;
  const parLaPage = await lisant.M.appeler("a", lireLeFichier, [fichier], { signal: sansSignal(), fichier });
  return premier(differe("read in the worker", ici, { octets: [11, 12, 13, 14], enOctets: false }),
    differe("sent by the page", parLaPage, { octets: [11, 12, 13, 14], enOctets: true }),
    differe("the chunks given back (the range's, then the empty last one)", rendus, [4, 0]));
});

await cas("what a function hands over leaves the worker, and parts reach the page as one Blob, each given back once in it", async () => {
  const [, , remettre] = fonctions(M, vu);
  rendus.length = 0;
  const r = await M.appeler("a", remettre, [], { signal: sansSignal() });
  return premier(differe("the buffer", [...new Uint8Array(r.tampon)], [7, 8, 9]),
    differe("the parts given back once in the Blob", rendus, [2, 1]),
    differe("left in the worker", vu.tampon.byteLength, 0),
    r.copie instanceof Blob ? "" : "the copy is no Blob",
    differe("the copy's bytes", [...new Uint8Array(await r.copie.arrayBuffer())], [1, 2, 3]),
    differe("its type", r.copie.type, "image/bmp"));
});

await cas("an aborted run rejects with its reason, ends in the worker, and its messages on their way are dropped", async () => {
  const [, , , bavarder] = fonctions(M, vu);
  const controleur = new AbortController();
  const annonces = [];
  let apres = 0;
  const appel = M.appeler("a", bavarder, [], { signal: controleur.signal,
    annoncer: (k) => (controleur.signal.aborted ? apres++ : annonces.push(k)) });
  while (annonces.length < 3) await sleep(1);
  const raison = new Error("a new choice");
  vu.recus.length = 0;
  controleur.abort(raison);
  const e = await erreur(appel);
  await vu.fin;
  await sleep(50); // what the worker sent before it heard
  const enRoute = vu.recus.filter((m) => m.type === "nouvelle").length;
  const repondu = vu.recus.some((m) => m.type === "reponse");
  const suivant = await M.appeler("a", fonctions(M, vu)[0], [1], { signal: sansSignal() });
  return premier(e === raison ? "" : `rejected with ${e}`, vu.arrete ? "" : "the worker's signal was not aborted",
    enRoute > 0 ? "" : "no announcement was on its way as the page ended the run: the case shows nothing",
    differe("announced after the abort", apres, 0), repondu ? "the worker answered a run that had been ended" : "",
    differe("the next call", suivant.double, 2));
});

await cas("a run goes on with the functions that it offers, until one answers plainly", async () => {
  const [, , , , compter] = fonctions(M, vu);
  const c = await M.appeler("a", compter, [2], { signal: sansSignal() });
  const un = await c.plus();
  const deux = await c.plus();
  const finie = await erreur(c.plus());
  return premier(differe("the counts", [c.n, un.n, deux.n], [0, 1, 2]), deux.plus ? "the last answer offers more" : "",
    finie ? "" : "a call after the run ended did not fail");
});

await cas("a run that goes on, aborted between two calls, calls nothing more", async () => {
  const [, , , , compter] = fonctions(M, vu);
  const controleur = new AbortController();
  vu.comptes.length = 0;
  const c = await M.appeler("a", compter, [5], { signal: controleur.signal });
  await c.plus();
  const raison = new Error("Recommencer");
  controleur.abort(raison);
  const e = await erreur(c.plus());
  await sleep(20);
  return premier(e === raison ? "" : `the next call gave ${e}`, differe("the counts the worker made", vu.comptes, [1]));
});

await cas("a failure in the worker rejects with its words; a file that has gone, as ILLISIBLE; an unknown name fails", async () => {
  const [, , , , , echouer] = fonctions(M, vu);
  const e = await erreur(M.appeler("a", echouer, ["TypeError"], { signal: sansSignal() }));
  const parti = await erreur(M.appeler("a", echouer, ["NotFoundError"], { signal: sansSignal() }));
  const inconnue = await erreur(M.appeler("a", async function personne() {}, [], { signal: sansSignal() }));
  return premier(e?.message === "TypeError: it went wrong" ? "" : `rejected with ${e}`,
    parti === M.ILLISIBLE ? "" : `a file gone gave ${parti}`, inconnue ? "" : "an unknown function answered");
});

await cas("runs in one worker take the memory in turn, each finding it zeroed; one ended before its turn never runs", async () => {
  const [, , , , , , tenir] = fonctions(M, vu);
  vu.tours.length = 0;
  const controleur = new AbortController();
  const a = M.appeler("memoire", tenir, ["a", 30], { signal: sansSignal() });
  const b = M.appeler("memoire", tenir, ["b", 1], { signal: controleur.signal });
  const c = M.appeler("memoire", tenir, ["c", 1], { signal: sansSignal() });
  controleur.abort(new Error("ended"));
  await Promise.allSettled([a, b, c]);
  return differe("the turns", vu.tours, ["a starts on 0", "a ends", "c starts on 0", "c ends"]);
});

await cas("a worker that fails fails its runs, and the next call has a new one", async () => {
  const [doubler, , , bavarder] = fonctions(M, vu);
  const avant = vu.faits.length;
  const appel = M.appeler("casse", bavarder, [], { signal: sansSignal() });
  await sleep(10);
  vu.faits.at(-1).echec();
  const e = await erreur(appel);
  const r = await M.appeler("casse", doubler, [4], { signal: sansSignal() });
  return premier(e?.message === "Error: the worker broke" ? "" : `rejected with ${e}`, differe("the next", r.double, 8),
    differe("workers made", vu.faits.length - avant, 2));
});

await cas("a worker that fails before it listens (a policy that refuses it) sends its call to the page, and no other is made", async () => {
  const refuse = await page("refus", (m, v) => {
    const faux = { postMessage: () => {}, terminate: () => {}, onerror: null, onmessage: null };
    setTimeout(() => faux.onerror({ message: "Error: refused by the policy" }));
    return faux;
  });
  const [doubler] = fonctions(refuse.M, refuse.vu);
  const r = await refuse.M.appeler("a", doubler, [5], { signal: sansSignal() });
  const r2 = await refuse.M.appeler("b", doubler, [6], { signal: sansSignal() });
  return premier(differe("the first", r, { double: 10, ici: true }), differe("the next, of another kind", r2, { double: 12, ici: true }),
    differe("workers made", refuse.vu.faits.length, 1));
});

await cas("where no worker can start, the function runs on the page, and goes on there", async () => {
  const sans = await page("sans-travailleur", () => {
    throw new Error("the policy refuses workers");
  });
  const [doubler, lireLeFichier, remettre, , compter] = fonctions(sans.M, sans.vu);
  const r = await sans.M.appeler("a", doubler, [3], { signal: sansSignal() });
  const lecture = await sans.M.appeler("a", lireLeFichier, [fichier], { signal: sansSignal(), fichier });
  const copie = (await sans.M.appeler("a", remettre, [], { signal: sansSignal() })).copie;
  const c = await sans.M.appeler("a", compter, [1], { signal: sansSignal() });
  const jamais = await erreur(sans.M.appeler("a", doubler, [3], { signal: sansSignal(), lieu: "travailleur" }));
  return premier(differe("answer", r, { double: 6, ici: true }), differe("read", lecture, { octets: [11, 12, 13, 14], enOctets: false }),
    differe("the copy", [...new Uint8Array(await copie.arrayBuffer())], [1, 2, 3]), differe("went on", (await c.plus()).n, 1),
    jamais === sans.M.SANS_TRAVAILLEUR ? "" : `"travailleur" alone gave ${jamais}`);
});

end();
