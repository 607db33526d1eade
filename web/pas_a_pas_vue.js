"use strict";
// The section "Pas à pas" on the page: its buttons, the stepped run in a
// worker of its own ("pas" and "etape", travailleur.js), or here where no
// worker can start, and what it shows after each stage (pas_a_pas.js).

// What the section holds: its elements, main.cpp's source and its last
// stage, the file that it steps through (null before a plain run has
// ended on it), the stepped run and its copy's blob: URL.
const auPas = {};

// Gives arreter(), for a new choice, which ends the stepped run going on,
// and proposer(fichier), once the plain run on `fichier` has ended.
function sectionPasAPas() {
  const par = (id) => document.getElementById(id);
  const [suivant, tout, recommencer] = ["pas-suivant", "pas-tout", "pas-recommencer"].map(par);
  Object.assign(auPas, {
    suivant, tout, recommencer,
    annonce: par("pas-etat"),
    listing: par("pas-source"),
    legende: par("pas-legende"),
    contenu: par("pas-contenu"),
    journal: par("pas-console"),
    attente: par("pas-attente"),
    lienCopie: par("pas-copie"),
    source: lireSource(SOURCE_MAIN),
    fichier: null,
    // The stepped run: { tour, an AbortController; programme, once made;
    // precedent, the state before the next stage; sortie, the console's
    // text; numero, the last stage run; occupe, while a stage runs }.
    course: null,
    adresse: null, // the copy's blob: URL
  });
  auPas.dernier = auPas.source.etapes.length - 1;
  suivant.addEventListener("click", () => avancerPas(false));
  tout.addEventListener("click", () => avancerPas(true));
  recommencer.addEventListener("click", () => remettrePas());
  remettrePas();
  return {
    arreter() {
      auPas.fichier = null;
      remettrePas();
    },
    proposer(f) {
      auPas.fichier = f;
      remettrePas();
    },
  };
}

// Back to before the first stage, the run going on ended.
function remettrePas() {
  auPas.course?.tour.abort();
  auPas.course = null;
  if (auPas.adresse) URL.revokeObjectURL(auPas.adresse);
  auPas.adresse = null;
  montrerSourcePas(0, false);
  auPas.contenu.replaceChildren(...rendre(auPas.fichier ? avantPas(auPas.source, auPas.fichier.name) :
    [{ texte: "Une fois que le programme a traité une image, vous pouvez l'y refaire tourner ici, une étape à la fois, " +
      "et voir son état après chacune." }]));
  auPas.journal.textContent = "";
  auPas.attente.replaceChildren();
  auPas.lienCopie.textContent = "";
  auPas.annonce.textContent = "";
  boutonsPas();
}

async function avancerPas(jusquAuBout) {
  const { fichier, source, dernier, annonce } = auPas;
  if (!fichier || auPas.course?.occupe || auPas.course?.numero === dernier) return;
  auPas.course ??= { tour: new AbortController(), programme: null, precedent: null, sortie: "", numero: -1 };
  const c = auPas.course;
  c.occupe = true;
  boutonsPas(); // "Recommencer" can end it from the first read on
  try {
    if (!c.programme) {
      annonce.textContent = `Lecture de ${fichier.name}…`;
      c.programme = await demarrerPas(fichier, c.tour.signal);
      c.precedent = c.programme.etat;
    }
    do {
      annonce.textContent = `${source.etapes[c.numero + 1].nom} tourne…`;
      const fait = await c.programme.suivante();
      if (c.tour.signal.aborted) return;
      montrerPas(c, fait);
    } while (jusquAuBout && c.numero < dernier);
    if (c.numero === dernier) c.programme = null; // its memory goes with it, where it ran on the page
  } catch {
    if (c.tour.signal.aborted) return;
    c.numero = dernier;
    annonce.textContent = "Le programme s'est arrêté avant la fin\u00a0: «\u00a0Recommencer\u00a0» le relance.";
  } finally {
    c.occupe = false;
    if (!c.tour.signal.aborted) boutonsPas();
  }
}

// What the stepped run `c` shows once a stage is done.
function montrerPas(c, fait) {
  montrerSourcePas(fait.numero, true);
  auPas.contenu.replaceChildren(...rendre(decrirePas(auPas.source, fait, { ...c, tailleFichier: auPas.fichier.size })));
  auPas.journal.textContent = fait.sortie;
  auPas.attente.replaceChildren(...rendre(decrireAttente(fait.attente)));
  Object.assign(c, { precedent: fait.etat, sortie: fait.sortie, numero: fait.numero });
  auPas.annonce.textContent = annoncePas(auPas.source, fait.numero);
  if (fait.copie) {
    // As after a plain run (resultats.js).
    auPas.adresse = URL.createObjectURL(fait.copie);
    offrir(fait.copie, auPas.lienCopie, auPas.adresse, c.tour.signal);
  }
}

// A button that goes disabled under the focus hands it to "Recommencer".
function boutonsPas() {
  const { suivant, tout, recommencer, course } = auPas;
  const avait = document.activeElement;
  suivant.disabled = tout.disabled = !auPas.fichier || course?.numero === auPas.dernier;
  recommencer.disabled = !course;
  if (avait?.disabled) (recommencer.disabled ? auPas.listing : recommencer).focus();
}

// The source with the stage `numero` marked, and that stage in view.
function montrerSourcePas(numero, faite) {
  const { listing, source } = auPas;
  listing.replaceChildren(...sourceMarquee(source, numero).map(({ numero: n, texte, marque, signe }) => {
    const parties = [element("span", { class: "numero" }, String(n)), element("span", { class: "signe" }, signe ? "▶" : ""), texte];
    return marque ? element("mark", {}, ...parties) : element("span", {}, ...parties);
  }));
  auPas.legende.textContent = legendeSource(source, numero, faite);
  const marquee = listing.querySelector("mark");
  listing.scrollTop = Math.max(0, marquee.offsetTop - 2 * marquee.offsetHeight);
}

// The stepped run in a worker, or here where none can start.
async function demarrerPas(f, signal) {
  try {
    return await pasDansUnTravailleur(f, signal);
  } catch (e) {
    if (e !== PAS_DE_TRAVAILLEUR) throw e;
    const pas = await commencerPas(f, sourceDe(f), { enOctets: false });
    return { etat: pas.etat, suivante: () => pas.suivante() };
  }
}

// The worker's "pret" as { etat, suivante() }, suivante() giving each
// "fait", its copy as a Blob (lancerTravailleur, page.js).
function pasDansUnTravailleur(f, signal) {
  return new Promise((resolve, reject) => {
    let attendue = { reject }; // what waits for the worker's next word
    const suivante = () => new Promise((ok, ko) => {
      attendue = { resolve: ok, reject: ko };
      lance.travailleur.postMessage({ type: "etape" });
    });
    const lance = lancerTravailleur(f, signal, { type: "pas", fichier: f }, async (data) => {
      if (data.type === "pret") resolve({ etat: data.etat, suivante });
      else if (data.type === "fait") {
        if (data.copie !== null) lance.travailleur.terminate(); // the last stage
        if (Array.isArray(data.copie)) data.copie = await enBlob(data.copie, signal);
        if (!signal.aborted) attendue.resolve(data);
      }
    }, (raison) => attendue.reject(raison));
  });
}
