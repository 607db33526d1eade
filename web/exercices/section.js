// The section "Exercices": questions on the picture chosen, asked before the
// program runs on it (the page waits for "Lancer le programme" while the
// section is open), each checked with "Vérifier" and its verdict said in a
// live region. The words and the judging are questions.js's; the byte
// chosen in "Tous les octets" and the stages of "Pas à pas" come by the
// core's channel.
import { SUJETS, dernier, suivre } from "../noyau/canal.js";
import { element } from "../noyau/rendu.js";
import { lireMainCpp } from "../noyau/main_cpp.js";
import { TEXTE_MAIN } from "../noyau/texte_main.js";
import { EXERCICES, NUMEROS, apresLExecution, lireLien } from "./questions.js";

const FERMENT = Object.fromEntries(lireMainCpp(TEXTE_MAIN).etapes.map((e) => [e.nom, e.ferme]));

// `executer()`: the page's, which runs the program on the picture waiting;
// `echantillons()`: a new row of the samples' buttons. Gives { ouverte(),
// proposer(faits, nom), executee(texte), effacer() } for the page.
export function sectionExercices({ executer, echantillons }) {
  const contenu = document.getElementById("exercices-contenu");
  const accueil = [...contenu.childNodes];
  // execution: "attente" until "Lancer le programme", "tourne", then "finie"
  // or "arretee" (a run that stopped before its end).
  const section = { ouverte: false, seul: null, indices: true, faits: null, nom: "", execution: "attente", faitsDesEtapes: new Map(), blocs: [] };
  const o = actionsDeLaTete(contenu, section, { executer, echantillons });
  // `garder`: the answers typed and their verdicts stay, the picture being the same.
  const tout = (garder = true) => {
    montrerLaTete(contenu, section, o);
    montrerLesExercices(contenu, section, o, garder);
  };
  document.getElementById("exercices-ouvrir").addEventListener("click", () => {
    section.ouverte = true;
    tout();
    // On the words, not a button: the key that opened it must not press one.
    enTete(contenu);
  });
  suivreLesLiens(contenu, section, tout);
  suivreLePas(section);
  return {
    ouverte: () => section.ouverte,
    // A picture chosen, the program not run yet: `faits` faitsDeLImage()'s.
    proposer(faits, nom) {
      Object.assign(section, { faits, nom, execution: "attente" });
      section.faitsDesEtapes.clear();
      if (section.ouverte) tout(false);
    },
    // The run over: `texte` its console's, or null where it stopped first.
    executee(texte) {
      section.execution = texte === null ? "arretee" : "finie";
      const apres = texte !== null && section.faits && apresLExecution(section.faits, texte);
      if (apres) section.faits = apres;
      if (!section.ouverte) return;
      if (apres) tout();
      else montrerLaTete(contenu, section, o);
    },
    effacer() {
      Object.assign(section, { faits: null, nom: "", execution: "attente" });
      section.faitsDesEtapes.clear();
      if (section.ouverte) tout(false);
      else contenu.replaceChildren(...accueil);
    },
  };
}

// What the section's head does: run the program on the picture waiting
// (the page's `executer`), offer the samples, and show every exercise again.
function actionsDeLaTete(contenu, section, { executer, echantillons }) {
  const o = {
    echantillons,
    executer: () => {
      section.execution = "tourne";
      montrerLaTete(contenu, section, o);
      executer();
    },
    voirTout() {
      section.seul = null;
      montrerLeSeul(contenu, section);
      contenu.querySelector(".exercice h3")?.focus();
      // The link followed again must show its exercise again.
      try {
        history.replaceState(null, "", location.pathname + location.search);
      } catch {
        // a page that may not change its address keeps it
      }
    },
  };
  return o;
}

// A link to one exercise (#exercice=N), at the page's start and whenever
// the address changes, opens the section on it alone; `tout()` shows the
// section anew.
function suivreLesLiens(contenu, section, tout) {
  const suivreLeLien = () => {
    const lien = lireLien(location.hash);
    if (!lien) return;
    const neuve = !section.ouverte || lien.indices !== section.indices;
    Object.assign(section, { ouverte: true, seul: lien.numero, indices: lien.indices });
    if (neuve) tout();
    else montrerLeSeul(contenu, section);
    const titre = document.querySelector(`#exercice-${lien.numero} h3`);
    titre?.scrollIntoView({ block: "start" });
    const ou = document.activeElement;
    if (!ou || ou === document.body || contenu.contains(ou)) titre?.focus({ preventScroll: true });
  };
  addEventListener("hashchange", suivreLeLien);
  suivreLeLien();
}

// A keyboard's focus, where it was in the section, goes to the head's
// first words when what it was on is made anew.
function enTete(contenu) {
  const debut = contenu.querySelector(".tete p");
  debut.tabIndex = -1;
  debut.focus();
}

// What each stage of the learner's stepped run left, by the stage's name;
// a part that waits for one is judged once it comes.
function suivreLePas(section) {
  suivre(SUJETS.pasFait, (fait) => {
    if (!fait) {
      section.faitsDesEtapes.clear();
      return;
    }
    section.faitsDesEtapes.set(fait.nom, fait);
    for (const b of section.blocs) if (b.exercice.etape === fait.nom && b.enAttente) b.verifier();
  });
}

// The head: the samples, or the button that runs the program, or how the
// run goes and what to do once it is over.
function montrerLaTete(contenu, section, { executer, echantillons }) {
  const focus = contenu.contains(document.activeElement);
  const tete = element("div", { class: "tete" });
  const dire = (texte) => tete.append(element("p", {}, texte));
  if (!section.faits) {
    dire("Choisissez une image BMP plus haut, ou prenez l'un de ces exemples\u00a0: les questions porteront sur elle.");
    tete.append(echantillons());
  } else if (section.execution === "attente") {
    const bouton = element("button", { type: "button", id: "exercices-lancer" }, "Lancer le programme");
    bouton.addEventListener("click", () => executer());
    dire(`Le programme n'a pas encore tourné sur ${section.nom}\u00a0: «\u00a0Tous les octets\u00a0» montre ses octets. ` +
      "Répondez d'abord, puis lancez le programme, et regardez ce qu'il a fait.");
    tete.append(element("p", {}, bouton));
  } else if (section.execution === "tourne") {
    dire(`Le programme tourne sur ${section.nom}…`);
  } else if (section.execution === "arretee") {
    dire(`Le programme s'est arrêté avant la fin sur ${section.nom}\u00a0: choisissez une autre image, ou un exemple.`);
  } else {
    dire(`Le programme a tourné sur ${section.nom}\u00a0: comparez vos réponses à ce qu'il a fait. Choisissez une autre ` +
      "image, ou un exemple, pour recommencer.");
  }
  if (!section.indices) dire("Sans indices\u00a0: une réponse fausse est dite fausse, sans l'indice de l'erreur qu'elle montre.");
  const avant = contenu.querySelector(".tete");
  if (avant) avant.replaceWith(tete);
  else contenu.replaceChildren(tete);
  if (focus && !contenu.contains(document.activeElement)) enTete(contenu);
}

// The exercises on the picture, after the head, each shown unless a link
// asked for one alone; with `garder`, what was typed and said in those that
// are still asked.
function montrerLesExercices(contenu, section, { voirTout }, garder) {
  const focus = contenu.contains(document.activeElement);
  const tete = contenu.querySelector(".tete");
  const avant = garder ? reponsesDe(contenu) : new Map();
  section.blocs = [];
  const blocs = [];
  for (const numero of section.faits ? NUMEROS : []) {
    const bloc = blocDExercice(numero, section);
    section.blocs.push(...bloc.parties);
    blocs.push(bloc.element);
  }
  const tous = element("button", { type: "button" }, "Voir tous les exercices");
  tous.addEventListener("click", voirTout);
  contenu.replaceChildren(tete, ...blocs, element("p", { class: "voir-tout" }, tous));
  remettre(contenu, avant);
  for (const b of section.blocs) b.enAttente = Boolean(b.element.querySelector(".verdict.attente"));
  montrerLeSeul(contenu, section);
  if (focus && !contenu.contains(document.activeElement)) enTete(contenu);
}

// The answers and verdicts of the section, by their elements' ids.
function reponsesDe(contenu) {
  const r = new Map();
  for (const e of contenu.querySelectorAll(".exercice input")) r.set(e.id, e.type === "radio" ? e.checked : e.value);
  for (const v of contenu.querySelectorAll(".exercice .verdict")) r.set(v.id, [v.className, v.textContent]);
  return r;
}
function remettre(contenu, reponses) {
  for (const e of contenu.querySelectorAll(".exercice input, .exercice .verdict")) {
    if (!reponses.has(e.id)) continue;
    const r = reponses.get(e.id);
    if (e.matches(".verdict")) [e.className, e.textContent] = r;
    else if (e.type === "radio") e.checked = r;
    else e.value = r;
  }
}

function montrerLeSeul(contenu, section) {
  for (const e of contenu.querySelectorAll(".exercice")) e.hidden = section.seul !== null && e.id !== `exercice-${section.seul}`;
  contenu.querySelector(".voir-tout").hidden = section.seul === null || !section.faits;
}

// Exercise `numero`, its parts each with its fields, "Vérifier", "Voir la
// réponse" and its verdict.
function blocDExercice(numero, section) {
  const parties = EXERCICES.filter((e) => e.numero === numero);
  const titre = parties.length > 1 ? "L'état du programme, pas à pas" : parties[0].titre;
  const id = `exercice-${numero}`;
  const blocs = parties.map((e) => partie(e, section, parties.length > 1));
  return {
    element: element("div", { class: "exercice", id, role: "group", "aria-labelledby": `${id}-titre` },
      element("h3", { id: `${id}-titre`, tabindex: "-1" }, `Exercice ${numero}\u00a0: ${titre}`), ...blocs.map((b) => b.element)),
    parties: blocs,
  };
}

// One part: where it does not apply, why; otherwise its question, fields
// and buttons. verifier() judges what is entered; `enAttente` while its
// answer waits for its stage in "Pas à pas".
function partie(e, section, sousTitre) {
  const cle = `${e.numero}${e.partie ?? ""}`;
  const tete = sousTitre ? [element("h4", {}, `${e.partie}) ${e.titre}`)] : [];
  const non = e.horsSujet(section.faits);
  if (non) return { exercice: e, element: element("div", { class: "partie" }, ...tete, element("p", {}, non)), verifier() {} };
  const champs = e.champs.map((c) => champDe(c, `ex-${cle}-${c.nom}`));
  const verdict = element("p", { class: "verdict", role: "status", id: `ex-${cle}-verdict` });
  const reponse = element("p", { class: "reponse", id: `ex-${cle}-reponse`, hidden: "" });
  const options = () => ({ indices: section.indices, fait: section.faitsDesEtapes.get(e.etape), auPas: section.execution === "finie",
    ferme: (FERMENT[e.etape] ?? []).includes("blueBMPfile") });
  const p = {
    exercice: e,
    enAttente: false,
    verifier() {
      const valeurs = Object.fromEntries(champs.map((c) => [c.nom, c.valeur()]));
      const v = e.juger(valeurs, section.faits, options());
      p.enAttente = Boolean(v.attente);
      verdict.className = `verdict ${v.juste ? "juste" : v.attente ? "attente" : v.invalide ? "invalide" : "faux"}`;
      verdict.textContent = v.texte;
    },
  };
  const verifier = element("button", { type: "button", id: `ex-${cle}-verifier` }, "Vérifier");
  verifier.addEventListener("click", () => p.verifier());
  const voir = element("button", { type: "button", id: `ex-${cle}-voir`, "aria-controls": reponse.id }, "Voir la réponse");
  voir.addEventListener("click", () => {
    reponse.textContent = e.reponse(section.faits, options());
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
