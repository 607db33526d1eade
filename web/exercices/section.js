// The section "Exercices": questions on the picture chosen, asked before the
// program runs on it (the page waits for "Lancer le programme" while the
// section is open), each checked with "Vérifier" and its verdict said in a
// live region. The words and the judging are questions.js's; the byte
// chosen in "Tous les octets" and the stages of "Pas à pas" come by the
// core's channel.
import { SUJETS, dernier, suivre } from "../noyau/canal.js";
import { element } from "../noyau/rendu.js";
import { lireSource } from "../execution/source.js";
import { TEXTE_MAIN } from "../execution/texte_main.js";
import { EXERCICES, NUMEROS, lireLien } from "./questions.js";

const FERMENT = Object.fromEntries(lireSource(TEXTE_MAIN).etapes.map((e) => [e.nom, e.ferme]));

// `lancer()`: the page's, which runs the program on the picture waiting;
// `echantillons()`: a new row of the samples' buttons. Gives { ouverte(),
// proposer(faits, nom), couru(), effacer() } for the page.
export function sectionExercices({ lancer, echantillons }) {
  const contenu = document.getElementById("exercices-contenu");
  const accueil = [...contenu.childNodes];
  const etat = { ouverte: false, seul: null, indices: true, faits: null, nom: "", couru: false, pas: new Map(), blocs: [] };
  const montrer = (tout = true) => montrerLaSection(contenu, etat, { lancer, echantillons, voirTout }, tout);
  function voirTout() {
    etat.seul = null;
    montrer();
  }
  document.getElementById("exercices-ouvrir").addEventListener("click", () => {
    etat.ouverte = true;
    montrer();
    // On the words, not a button: the key that opened it must not press one.
    const debut = contenu.querySelector(".tete p");
    debut.tabIndex = -1;
    debut.focus();
  });
  const suivreLeLien = () => {
    const lien = lireLien(location.hash);
    if (!lien) return;
    Object.assign(etat, { ouverte: true, seul: lien.numero, indices: lien.indices });
    montrer();
    document.getElementById(`exercice-${lien.numero}`)?.scrollIntoView({ block: "start" });
  };
  addEventListener("hashchange", suivreLeLien);
  suivreLeLien();
  suivreLePas(etat);
  return {
    ouverte: () => etat.ouverte,
    // A picture chosen, the program not run yet: `faits` faitsDeLImage()'s.
    proposer(faits, nom) {
      Object.assign(etat, { faits, nom, couru: false });
      etat.pas.clear();
      if (etat.ouverte) montrer();
    },
    couru() {
      etat.couru = true;
      if (etat.ouverte) montrer(false);
    },
    effacer() {
      Object.assign(etat, { faits: null, nom: "", couru: false });
      etat.pas.clear();
      if (etat.ouverte) montrer();
      else contenu.replaceChildren(...accueil);
    },
  };
}

// What each stage of the learner's stepped run left, by the stage's name;
// a part that waits for one is judged once it comes.
function suivreLePas(etat) {
  suivre(SUJETS.pasFait, (fait) => {
    if (!fait) {
      etat.pas.clear();
      return;
    }
    etat.pas.set(fait.nom, fait);
    for (const b of etat.blocs) if (b.exercice.etape === fait.nom && b.enAttente) b.verifier();
  });
}

// The section as the state says: its head (the samples, or the button that
// runs the program, or what to do once it has run), then the exercises.
// `tout` false: the head alone, the answers typed below kept.
function montrerLaSection(contenu, etat, { lancer, echantillons, voirTout }, tout = true) {
  const tete = element("div", { class: "tete" });
  if (!etat.faits) {
    tete.append(element("p", {}, "Choisissez une image BMP plus haut, ou prenez l'un de ces exemples\u00a0: les questions " +
      "porteront sur elle."), echantillons());
  } else if (!etat.couru) {
    const bouton = element("button", { type: "button", id: "exercices-lancer" }, "Lancer le programme");
    bouton.addEventListener("click", () => lancer());
    tete.append(element("p", {}, `Le programme n'a pas encore tourné sur ${etat.nom}\u00a0: «\u00a0Tous les octets\u00a0» montre ` +
      "ses octets. Répondez d'abord, puis lancez le programme, et regardez ce qu'il a fait."), element("p", {}, bouton));
  } else {
    tete.append(element("p", {}, `Le programme a tourné sur ${etat.nom}\u00a0: comparez vos réponses à ce qu'il a fait. ` +
      "Choisissez une autre image, ou un exemple, pour recommencer."));
  }
  if (!etat.indices) tete.append(element("p", {}, "Sans indices\u00a0: une réponse fausse est dite fausse, sans plus."));
  const avant = contenu.querySelector(".tete");
  if (!tout && avant) {
    // A keyboard's focus on the button gone stays in the head.
    const focus = avant.contains(document.activeElement);
    avant.replaceWith(tete);
    if (focus) {
      tete.firstChild.tabIndex = -1;
      tete.firstChild.focus();
    }
    return;
  }
  etat.blocs = [];
  const blocs = [];
  for (const numero of etat.faits ? NUMEROS : []) {
    if (etat.seul !== null && numero !== etat.seul) continue;
    const bloc = blocDExercice(numero, etat);
    etat.blocs.push(...bloc.parties);
    blocs.push(bloc.element);
  }
  if (etat.seul !== null) {
    const tous = element("button", { type: "button" }, "Voir tous les exercices");
    tous.addEventListener("click", voirTout);
    blocs.push(element("p", {}, tous));
  }
  contenu.replaceChildren(tete, ...blocs);
}

// Exercise `numero`, its parts each with its fields, "Vérifier", "Voir la
// réponse" and its verdict.
function blocDExercice(numero, etat) {
  const parties = EXERCICES.filter((e) => e.numero === numero);
  const titre = parties.length > 1 ? "L'état du programme, pas à pas" : parties[0].titre;
  const id = `exercice-${numero}`;
  const blocs = parties.map((e) => partie(e, etat, parties.length > 1));
  return {
    element: element("div", { class: "exercice", id, role: "group", "aria-labelledby": `${id}-titre` },
      element("h3", { id: `${id}-titre` }, `Exercice ${numero}\u00a0: ${titre}`), ...blocs.map((b) => b.element)),
    parties: blocs,
  };
}

// One part: where it does not apply, why; otherwise its question, fields
// and buttons. verifier() judges what is entered; `enAttente` while its
// answer waits for its stage in "Pas à pas".
function partie(e, etat, sousTitre) {
  const cle = `${e.numero}${e.partie ?? ""}`;
  const tete = sousTitre ? [element("h4", {}, `${e.partie}) ${e.titre}`)] : [];
  const non = e.horsSujet(etat.faits);
  if (non) return { exercice: e, element: element("div", { class: "partie" }, ...tete, element("p", {}, non)), verifier() {} };
  const champs = e.champs.map((c) => champDe(c, `ex-${cle}-${c.nom}`));
  const verdict = element("p", { class: "verdict", role: "status", id: `ex-${cle}-verdict` });
  const reponse = element("p", { class: "reponse", id: `ex-${cle}-reponse`, hidden: "" });
  const options = () => ({ indices: etat.indices, pas: etat.pas.get(e.etape), auPas: etat.couru,
    ferme: (FERMENT[e.etape] ?? []).includes("blueBMPfile") });
  const p = {
    exercice: e,
    enAttente: false,
    verifier() {
      const valeurs = Object.fromEntries(champs.map((c) => [c.nom, c.valeur()]));
      const v = e.juger(valeurs, etat.faits, options());
      p.enAttente = Boolean(v.attente);
      verdict.className = `verdict ${v.juste ? "juste" : v.attente ? "attente" : v.invalide ? "invalide" : "faux"}`;
      verdict.textContent = v.texte;
    },
  };
  const verifier = element("button", { type: "button", id: `ex-${cle}-verifier` }, "Vérifier");
  verifier.addEventListener("click", () => p.verifier());
  const voir = element("button", { type: "button", id: `ex-${cle}-voir`, "aria-controls": reponse.id }, "Voir la réponse");
  voir.addEventListener("click", () => {
    reponse.textContent = e.reponse(etat.faits, options());
    reponse.hidden = false;
  });
  for (const c of champs) c.surEntree?.(() => p.verifier());
  p.element = element("div", { class: "partie" }, ...tete, element("p", {}, e.question), ...champs.map((c) => c.element),
    element("p", { class: "commandes" }, verifier, " ", voir), verdict, reponse);
  return p;
}

// A field of an exercise: { nom, element, valeur(), surEntree(f) }.
function champDe(c, id) {
  if (c.sorte === "choix") {
    const boutons = c.choix.map(([valeur, texte], i) => {
      const radio = element("input", { type: "radio", name: id, id: `${id}-${i}`, value: valeur });
      return element("label", { for: `${id}-${i}` }, radio, ` ${texte}`);
    });
    const groupe = element("fieldset", {}, element("legend", {}, c.etiquette), ...boutons);
    return { nom: c.nom, element: groupe, valeur: () => groupe.querySelector("input:checked")?.value ?? null };
  }
  if (c.sorte === "octet") {
    const dit = element("span", { id }, "");
    const dire = (choix) => (dit.textContent = !choix ? "aucun pour l'instant" : choix.fin - choix.debut > 1 ?
      `les octets ${choix.debut} à ${choix.fin - 1}` : `l'octet ${choix.octet}`);
    dire(dernier(SUJETS.octetsChoisis));
    const arreter = suivre(SUJETS.octetsChoisis, (choix) => (dit.isConnected ? dire(choix) : arreter()));
    const lien = element("a", { href: "#octets" }, "Aller à «\u00a0Tous les octets\u00a0»");
    return { nom: c.nom, element: element("p", {}, `${c.etiquette}\u00a0: `, dit, ". ", lien),
      valeur: () => dernier(SUJETS.octetsChoisis) ?? null };
  }
  const saisie = element("input", { type: "text", id, autocomplete: "off", spellcheck: "false",
    ...(c.sorte === "nombre" ? { inputmode: "numeric" } : {}) });
  return {
    nom: c.nom,
    element: element("p", {}, element("label", { for: id }, c.etiquette), " ", saisie),
    valeur: () => saisie.value,
    surEntree: (f) => saisie.addEventListener("keydown", (ev) => ev.key === "Enter" && f()),
  };
}
