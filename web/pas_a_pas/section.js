// The section "Pas à pas" on the page: its buttons, the stepped run
// (etapes.js) in a worker of its own, or here where no worker can start,
// and what it shows after each stage (description_des_etapes.js), which goes out as
// SUJETS.pasFait too.
import { SUJETS, publier } from "../noyau/canal.js";
import { lireMainCpp } from "../noyau/main_cpp.js";
import { TEXTE_MAIN } from "../noyau/texte_main.js";
import { rendre, element } from "../noyau/rendu.js";
import { offrir } from "../noyau/telechargement.js";
import { appeler } from "../execution/messages.js";
import { commencerLePasAPas } from "./execution.js";
import { annoncePas, avantPas, decrireAttente, decrirePas, legendeDuCode, codeMarque } from "./description_des_etapes.js";

// The section's elements.
const elements = {};
// main.cpp's code, as lireMainCpp() reads it, and the index of its last stage.
const code = lireMainCpp(TEXTE_MAIN);
const derniere = code.etapes.length - 1;
// The file that the section steps through (null before a plain run has
// ended on it).
let fichierAuPas = null;
// The stepped run: { arret, an AbortController; pas, the run once made;
// precedent, the state before the next stage; sortie, the console's text;
// numero, the last stage run; occupe, while a stage runs }.
let executionPasAPas = null;
// Its copy's blob: URL.
let adresseDeLaCopie = null;

// Gives arreter(), for a new choice, which ends the stepped run going on,
// and proposer(fichier), once the plain run on `fichier` has ended.
export function sectionPasAPas() {
  const par = (id) => document.getElementById(id);
  Object.assign(elements, {
    suivant: par("pas-suivant"),
    tout: par("pas-tout"),
    recommencer: par("pas-recommencer"),
    statut: par("pas-statut"),
    listing: par("pas-source"),
    legende: par("pas-legende"),
    contenu: par("pas-contenu"),
    journal: par("pas-console"),
    attente: par("pas-attente"),
    lienCopie: par("pas-copie"),
  });
  elements.suivant.addEventListener("click", () => avancerPas(false));
  elements.tout.addEventListener("click", () => avancerPas(true));
  elements.recommencer.addEventListener("click", () => remettrePas());
  remettrePas();
  return {
    arreter() {
      fichierAuPas = null;
      remettrePas();
    },
    proposer(fichier) {
      fichierAuPas = fichier;
      remettrePas();
    },
  };
}

// Back to before the first stage, the run going on ended.
function remettrePas() {
  executionPasAPas?.arret.abort();
  executionPasAPas = null;
  if (adresseDeLaCopie) URL.revokeObjectURL(adresseDeLaCopie);
  adresseDeLaCopie = null;
  montrerLeCode(0, false);
  elements.contenu.replaceChildren(...rendre(fichierAuPas ? avantPas(code, fichierAuPas.name) :
    [{ texte: "Une fois que le programme a traité une image, vous pouvez l'y refaire tourner ici, une étape à la fois, " +
      "et voir son état après chacune." }]));
  elements.journal.textContent = "";
  elements.attente.replaceChildren();
  elements.lienCopie.textContent = "";
  elements.statut.textContent = "";
  boutonsPas();
  publier(SUJETS.pasFait, null);
}

async function avancerPas(jusquAuBout) {
  const fichier = fichierAuPas;
  const { statut } = elements;
  if (!fichier || executionPasAPas?.occupe || executionPasAPas?.numero === derniere) return;
  executionPasAPas ??= { arret: new AbortController(), pas: null, precedent: null, sortie: "", numero: -1 };
  const c = executionPasAPas;
  c.occupe = true;
  boutonsPas(); // "Recommencer" can end it from the first read on
  try {
    if (!c.pas) {
      statut.textContent = `Lecture de ${fichier.name}…`;
      c.pas = await appeler("pas à pas", commencerLePasAPas, [fichier], { signal: c.arret.signal, fichier });
      c.precedent = c.pas.etat;
    }
    do {
      statut.textContent = `${code.etapes[c.numero + 1].nom} tourne…`;
      const fait = await c.pas.suivante();
      if (c.arret.signal.aborted) return;
      montrerPas(c, fait);
    } while (jusquAuBout && c.numero < derniere);
    if (c.numero === derniere) c.pas = null;
  } catch {
    if (c.arret.signal.aborted) return;
    c.numero = derniere;
    statut.textContent = "Le programme s'est arrêté avant la fin\u00a0: «\u00a0Recommencer\u00a0» le relance.";
  } finally {
    c.occupe = false;
    if (!c.arret.signal.aborted) boutonsPas();
  }
}

// What the stepped run `c` shows once a stage is done.
function montrerPas(c, fait) {
  montrerLeCode(fait.numero, true);
  elements.contenu.replaceChildren(...rendre(decrirePas(code, fait, { ...c, tailleFichier: fichierAuPas.size })));
  elements.journal.textContent = fait.sortie;
  elements.attente.replaceChildren(...rendre(decrireAttente(fait.attente)));
  Object.assign(c, { precedent: fait.etat, sortie: fait.sortie, numero: fait.numero });
  elements.statut.textContent = annoncePas(code, fait.numero);
  publier(SUJETS.pasFait, { numero: fait.numero, nom: code.etapes[fait.numero].nom, etat: fait.etat, groupes: fait.groupes });
  if (fait.copie) {
    // As after a plain run.
    adresseDeLaCopie = URL.createObjectURL(fait.copie);
    offrir(fait.copie, elements.lienCopie, adresseDeLaCopie, c.arret.signal);
  }
}

// A button that goes disabled under the focus hands it to "Recommencer".
function boutonsPas() {
  const { suivant, tout, recommencer } = elements;
  const avait = document.activeElement;
  suivant.disabled = tout.disabled = !fichierAuPas || executionPasAPas?.numero === derniere;
  recommencer.disabled = !executionPasAPas;
  if (avait?.disabled) (recommencer.disabled ? elements.listing : recommencer).focus();
}

// The code with the stage `numero` marked, and that stage in view.
function montrerLeCode(numero, faite) {
  const { listing } = elements;
  listing.replaceChildren(...codeMarque(code, numero).map(({ numero: n, texte, marque, signe }) => {
    const parties = [element("span", { class: "numero" }, String(n)), element("span", { class: "signe" }, signe ? "▶" : ""), texte];
    return marque ? element("mark", {}, ...parties) : element("span", {}, ...parties);
  }));
  elements.legende.textContent = legendeDuCode(code, numero, faite);
  const marquee = listing.querySelector("mark");
  listing.scrollTop = Math.max(0, marquee.offsetTop - 2 * marquee.offsetHeight);
}
