// The page: it takes a file, says how the run goes in its status line, runs
// the program (execution/programme.js, in a worker where one can start),
// shows what came of it (resultats.js) and hands the run to each section:
// "Tous les octets", the explanation and "Pas à pas"; "Vérifier ma copie"
// takes the picture chosen. A sample (noyau/echantillons.js) runs as a
// chosen file, and is offered for download. With the exercises open, a file
// chosen waits for the learner's answers: the program runs at "Lancer le
// programme".
import { octetsDe } from "../noyau/blobs.js";
import { SUJETS, suivre } from "../noyau/canal.js";
import { preparerLesEchantillons, rangeeDEchantillons } from "../noyau/echantillons.js";
import { octets } from "../noyau/nombres.js";
import { element } from "../noyau/rendu.js";
import { STRUCTURE } from "../noyau/bmp.js";
import { ILLISIBLE, appeler, preparerLesTravailleurs } from "../execution/messages.js";
import { executerLeProgramme } from "../execution/programme.js";
import { faitsDeLImage } from "../exercices/questions.js";
import { sectionExercices } from "../exercices/section.js";
import { sectionExplication } from "../explication/section.js";
import { sectionMaCopie } from "../ma_copie/section.js";
import { sectionTousLesOctets } from "../octets/section.js";
import { sectionPasAPas } from "../pas_a_pas/section.js";
import { montrerLeResultat } from "./resultats.js";

// The page's elements, and its sections once made.
const elements = {};
const sections = {};
// The run shown: its AbortController, which a new choice aborts, and its
// copy's blob: URL, which the next run releases.
let arretDeLExecution = new AbortController();
let adresseDeLaCopie = null;
// With the exercises open, the run of the file chosen, until it is started.
let enAttente = null;
// The blob: URL of the sample offered, which a chosen file releases.
let adresseDeLExemple = null;
// The pictures are drawn at most at the screen's size.
let cote = 0;
// The most that the program's memory can hold: a larger declared size
// gives "erreur".
let tailleMaximale = 0;

// `fabrique`: the program's factory; `script`: the page's own script, which
// its workers start from; `fabriqueDEchantillons`: make_sample's factory.
export function page(fabrique, script, fabriqueDEchantillons) {
  const par = (id) => document.getElementById(id);
  Object.assign(elements, {
    entree: par("fichier"),
    statut: par("statut"),
    avancement: par("avancement"),
    journal: par("console"),
    lienCopie: par("copie"),
    exemple: par("exemple"),
    cadres: [par("image-originale"), par("image-copie")],
  });
  cote = Math.max(screen.width, screen.height) * devicePixelRatio;
  const { initiale, maximale } = par("memoire").dataset;
  tailleMaximale = Number(maximale);
  // Each worker starts from the page's own script.
  const adresse = URL.createObjectURL(new Blob([script], { type: "text/javascript" }));
  const limites = { initiale: Number(initiale), maximale: Number(maximale) };
  preparerLesTravailleurs(fabrique, limites, () => new Worker(adresse));
  sections.octets = sectionTousLesOctets(elements.cadres);
  sections.explication = sectionExplication(par("memoire").textContent);
  sections.pasAPas = sectionPasAPas();
  preparerLesEchantillons(fabriqueDEchantillons);
  par("echantillons").replaceChildren(rangeeDEchantillons());
  sections.maCopie = sectionMaCopie();
  sections.exercices = sectionExercices({ executer: () => enAttente?.(), echantillons: rangeeDEchantillons });
  prendreLesFichiers();
}

// 1. Take the file, from the input, dropped anywhere on the page, or a
// sample.
function prendreLesFichiers() {
  elements.entree.addEventListener("change", () => {
    if (elements.entree.files.length === 0) return;
    oublierLExemple();
    choisir(elements.entree.files[0]);
  });
  suivre(SUJETS.fichier, (fichier) => {
    // The file chosen before may be chosen again, and is a change then.
    elements.entree.value = "";
    offrirLExemple(fichier);
    choisir(fichier);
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
    if (e.dataTransfer.files.length === 0) return;
    oublierLExemple();
    choisir(e.dataTransfer.files[0]);
  });
}

// The sample as a file for the native program, until a file is chosen.
function offrirLExemple(fichier) {
  oublierLExemple();
  adresseDeLExemple = URL.createObjectURL(fichier);
  elements.exemple.replaceChildren(element("a", { href: adresseDeLExemple, download: fichier.name },
    `Télécharger cet exemple, ${fichier.name} (${octets(fichier.size)})`));
}

function oublierLExemple() {
  if (adresseDeLExemple) URL.revokeObjectURL(adresseDeLExemple);
  adresseDeLExemple = null;
  elements.exemple.replaceChildren();
}

// The status line, and its progress bar: `fait` from 0 to 1, or null for
// a bar that only says that something is going on.
function direLeStatut(texte, fait = null) {
  elements.statut.textContent = texte;
  elements.avancement.hidden = false;
  if (fait === null) elements.avancement.removeAttribute("value");
  else elements.avancement.value = fait;
}

function finirLeStatut(texte) {
  elements.avancement.hidden = true;
  elements.statut.textContent = texte;
}

// What the run says of itself (executerLeProgramme()), in the status line.
function annoncer(fichier, quoi, lu, sur) {
  if (quoi === "demarrage") direLeStatut("Démarrage du programme…");
  else if (quoi === "lecture") direLeStatut(`Lecture de ${fichier.name}…`, lu === undefined ? null : lu / sur);
  else if (quoi === "tourne") direLeStatut("Le programme tourne…");
  else direLeStatut("Le programme tourne sur la page même, qui ne répond plus jusqu'à la fin…");
}

// 2. A file chosen: the run going on ended, what it showed cleared; then
// the program runs on it, or it waits where the exercises are open.
function choisir(fichier) {
  arretDeLExecution.abort();
  arretDeLExecution = new AbortController();
  const { signal } = arretDeLExecution;
  enAttente = null;
  sections.pasAPas.arreter();
  if (adresseDeLaCopie) URL.revokeObjectURL(adresseDeLaCopie);
  adresseDeLaCopie = null;
  elements.journal.textContent = "";
  elements.lienCopie.textContent = "";
  for (const cadre of elements.cadres) cadre.replaceChildren();
  sections.octets.effacer();
  sections.exercices.effacer();
  sections.maCopie.proposer(fichier);
  if (sections.exercices.ouverte()) attendre(fichier, signal);
  else executer(fichier, signal);
}

// The file's bytes in "Tous les octets" and the exercises on it, until
// "Lancer le programme".
async function attendre(fichier, signal) {
  sections.explication.ecrire([{ texte: "Le programme n'a pas encore tourné\u00a0: il attend «\u00a0Lancer le programme\u00a0», " +
    "dans «\u00a0Exercices\u00a0»." }]);
  let premiers;
  try {
    premiers = await octetsDe(fichier, 0, STRUCTURE);
  } catch {
    if (!signal.aborted) finirLeStatut(`Impossible de lire ${fichier.name}.`);
    return;
  }
  if (signal.aborted) return;
  enAttente = () => {
    enAttente = null;
    executer(fichier, signal);
  };
  sections.exercices.proposer(faitsDeLImage(premiers, fichier.size, tailleMaximale), fichier.name);
  finirLeStatut(`${fichier.name} attend le programme\u00a0: répondez aux exercices, puis lancez-le.`);
  await sections.octets.montrer(fichier, new Blob([]), true, null, signal);
}

// 3. Run the program on `fichier`.
async function executer(fichier, signal) {
  sections.explication.ecrire([{ texte: "Le programme n'a pas encore fini." }]);
  let fin;
  try {
    annoncer(fichier, "demarrage");
    fin = await appeler("programme", executerLeProgramme, [fichier, cote],
      { signal, fichier, annoncer: ({ quoi, lu, sur }) => annoncer(fichier, quoi, lu, sur) });
  } catch (e) {
    if (signal.aborted) return;
    if (e === ILLISIBLE) {
      finirLeStatut(`Impossible de lire ${fichier.name}.`);
      sections.explication.ecrire([{ texte: "Le navigateur n'a pas pu lire ce fichier\u00a0: il a peut-être été déplacé ou effacé " +
        "depuis qu'il a été choisi. Le programme n'a rien lu, et n'a rien écrit." }]);
    } else {
      finirLeStatut("Le programme s'est arrêté avant la fin.");
      sections.explication.ecrire([{ texte: "Le programme s'est arrêté avant d'écrire sa copie\u00a0: il n'y a rien à expliquer." }]);
    }
    sections.exercices.executee(null);
    return;
  }
  if (signal.aborted) return;
  adresseDeLaCopie = URL.createObjectURL(fin.copie);
  await montrerLExecution({ ...fin, fichier, adresse: adresseDeLaCopie }, signal);
  if (signal.aborted) return;
  sections.pasAPas.proposer(fichier);
  sections.exercices.executee(fin.texte);
}

// 4. What came of the run, then what each section makes of it.
async function montrerLExecution(execution, signal) {
  const gardee = await montrerLeResultat(elements, execution, { cote, direLeStatut }, signal);
  if (gardee === null) return;
  const { fichier, copie, texte } = execution;
  await sections.octets.montrer(fichier, copie, gardee, texte, signal);
  if (signal.aborted) return;
  direLeStatut("Explication de ce que le programme a fait…");
  try {
    await sections.explication.montrer({ ...execution, gardee }, signal);
  } catch {
    if (!signal.aborted) sections.explication.ecrire([{ texte: `La page n'a pas pu relire ${fichier.name} ou sa copie.` }]);
  }
  if (!signal.aborted) finirLeStatut(`Terminé\u00a0: ${fichier.name} traité.`);
}
