"use strict";
// The section "Pas à pas" on the page: its buttons, the stepped run in a
// worker of its own ("pas" and "etape", travailleur.js), or here where no
// worker can start, and what it shows after each stage (pas_a_pas.js).

// Gives arreter(), for a new choice, which ends the stepped run going on,
// and proposer(fichier), once the plain run on `fichier` has ended.
function sectionPasAPas() {
  const par = (id) => document.getElementById(id);
  const [suivant, tout, recommencer] = ["pas-suivant", "pas-tout", "pas-recommencer"].map(par);
  const annonce = par("pas-etat");
  const listing = par("pas-source");
  const legende = par("pas-legende");
  const contenu = par("pas-contenu");
  const journal = par("pas-console");
  const attente = par("pas-attente");
  const lienCopie = par("pas-copie");
  const source = lireSource(SOURCE_MAIN);
  const dernier = source.etapes.length - 1;
  let fichier = null;
  // The stepped run: { tour, an AbortController; programme, once made;
  // precedent, the state before the next stage; sortie, the console's text;
  // numero, the last stage run; occupe, while a stage runs }.
  let course = null;
  let adresse = null; // the copy's blob: URL

  suivant.addEventListener("click", () => avancer(false));
  tout.addEventListener("click", () => avancer(true));
  recommencer.addEventListener("click", () => remettre());
  remettre();

  // Back to before the first stage, the run going on ended.
  function remettre() {
    course?.tour.abort();
    course = null;
    if (adresse) URL.revokeObjectURL(adresse);
    adresse = null;
    montrerSource(0, false);
    contenu.replaceChildren(...rendre(fichier ? avantPas(source, fichier.name) : [{ texte: "Une fois que le programme a " +
      "traité une image, vous pouvez l'y refaire tourner ici, une étape à la fois, et voir son état après chacune." }]));
    journal.textContent = "";
    attente.replaceChildren();
    lienCopie.textContent = "";
    annonce.textContent = "";
    boutons();
  }

  async function avancer(jusquAuBout) {
    if (!fichier || course?.occupe || course?.numero === dernier) return;
    course ??= { tour: new AbortController(), programme: null, precedent: null, sortie: "", numero: -1 };
    const c = course;
    c.occupe = true;
    boutons(); // "Recommencer" can end it from the first read on
    try {
      if (!c.programme) {
        annonce.textContent = `Lecture de ${fichier.name}…`;
        c.programme = await demarrer(fichier, c.tour.signal);
        c.precedent = c.programme.etat;
      }
      do {
        annonce.textContent = `${source.etapes[c.numero + 1].nom} tourne…`;
        const fait = await c.programme.suivante();
        if (c.tour.signal.aborted) return;
        montrer(c, fait);
      } while (jusquAuBout && c.numero < dernier);
      if (c.numero === dernier) c.programme = null; // its memory goes with it, where it ran on the page
    } catch {
      if (c.tour.signal.aborted) return;
      c.numero = dernier;
      annonce.textContent = "Le programme s'est arrêté avant la fin\u00a0: «\u00a0Recommencer\u00a0» le relance.";
    } finally {
      c.occupe = false;
      if (!c.tour.signal.aborted) boutons();
    }
  }

  function montrer(c, fait) {
    montrerSource(fait.numero, true);
    contenu.replaceChildren(...rendre(decrirePas(source, fait, { ...c, tailleFichier: fichier.size })));
    journal.textContent = fait.sortie;
    attente.replaceChildren(...rendre(decrireAttente(fait.attente)));
    Object.assign(c, { precedent: fait.etat, sortie: fait.sortie, numero: fait.numero });
    annonce.textContent = annoncePas(source, fait.numero);
    if (fait.copie) {
      // As after a plain run (resultats.js).
      adresse = URL.createObjectURL(fait.copie);
      offrir(fait.copie, lienCopie, adresse, c.tour.signal);
    }
  }

  // A button that goes disabled under the focus hands it to "Recommencer".
  function boutons() {
    const avait = document.activeElement;
    suivant.disabled = tout.disabled = !fichier || course?.numero === dernier;
    recommencer.disabled = !course;
    if (avait?.disabled) (recommencer.disabled ? listing : recommencer).focus();
  }

  // The source with the stage `numero` marked, and that stage in view.
  function montrerSource(numero, faite) {
    listing.replaceChildren(...sourceMarquee(source, numero).map(({ numero: n, texte, marque, signe }) => {
      const parties = [element("span", { class: "numero" }, String(n)), element("span", { class: "signe" }, signe ? "▶" : ""), texte];
      return marque ? element("mark", {}, ...parties) : element("span", {}, ...parties);
    }));
    legende.textContent = legendeSource(source, numero, faite);
    const marquee = listing.querySelector("mark");
    listing.scrollTop = Math.max(0, marquee.offsetTop - 2 * marquee.offsetHeight);
  }

  // The stepped run in a worker, or here where none can start.
  async function demarrer(f, signal) {
    try {
      return await dansUnTravailleur(f, signal);
    } catch (e) {
      if (e !== PAS_DE_TRAVAILLEUR) throw e;
      const pas = await commencerPas(f, sourceDe(f), { enOctets: false });
      return { etat: pas.etat, suivante: () => pas.suivante() };
    }
  }

  // The worker's "pret" as { etat, suivante() }, suivante() giving each
  // "fait", its copy as a Blob (lancerTravailleur, page.js).
  function dansUnTravailleur(f, signal) {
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

  return {
    arreter() {
      fichier = null;
      remettre();
    },
    proposer(f) {
      fichier = f;
      remettre();
    },
  };
}
