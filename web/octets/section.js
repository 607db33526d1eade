// The section "Tous les octets": after each run, the grid of every byte of
// the file and of its copy (grille.js), the field "Aller à l'octet", what
// the chosen byte or pixel is (#octet-choisi), the legend and the rows; and
// the ways in from the pictures (pixels.js) and from any table whose rows
// stand for bytes (noyau/rendu.js makes their buttons, SUJETS.voirOctets);
// the bytes chosen go out as SUJETS.octetsChoisis. Its words are
// description_des_octets.js's. The bytes are read from the file and the copy a block at a
// time as their lines come into sight.
import { octetsDe } from "../noyau/blobs.js";
import { STRUCTURE } from "../noyau/bmp.js";
import { SUJETS, publier, suivre } from "../noyau/canal.js";
import { hexa } from "../noyau/nombres.js";
import { element, rendre } from "../noyau/rendu.js";
import { carteDesOctets, entreeDeLIndice, indiceDuPixel, octetsDuPixel, quoiOctet, sortesPresentes } from "../noyau/carte.js";
import { grilleDOctets } from "./grille.js";
import { MOTS_DES_SORTES } from "../noyau/carte_mots.js";
import {
  MOTS_DE_LA_SECTION, OCTETS_DANS_LA_TABLE, annonceOctet, annoncePixel, lesLignes, lirePosition, octetChoisi, pixelChoisi,
  plageChoisie, sansCopie,
} from "./description_des_octets.js";
import { pixelsCliquables } from "./pixels.js";

// Bytes read at a time, and the blocks kept of each Blob.
const BLOC = 4096;
const BLOCS_GARDES = 64;

export function sectionTousLesOctets(cadres) {
  const contenu = document.getElementById("octets-contenu");
  const accueil = [...contenu.childNodes]; // what it says before any run
  let vue = null; // the run shown
  suivre(SUJETS.voirOctets, ([debut, fin]) => vue?.choisirPlage(debut, fin));
  return {
    effacer() {
      vue?.detruire();
      vue = null;
      contenu.replaceChildren(...accueil);
      publier(SUJETS.octetsChoisis, null);
    },
    // After a run: `texte` the console's, `gardee` whether the browser kept
    // the copy; before one, `texte` null and an empty copy: the file alone,
    // and nothing yet of the program's groups. A new choice meanwhile
    // leaves the section to the new run.
    async montrer(fichier, copie, gardee, texte, signal) {
      let premiers;
      try {
        premiers = await octetsDe(fichier, 0, STRUCTURE);
      } catch {
        if (!signal.aborted) contenu.replaceChildren(element("p", {}, `La page n'a pas pu relire ${fichier.name}.`));
        return;
      }
      if (signal.aborted) return;
      vue?.detruire();
      publier(SUJETS.octetsChoisis, null); // the new grid has none chosen
      try {
        vue = vueDUneExecution({ fichier, copie, gardee, texte, premiers, cadres });
        contenu.replaceChildren(...vue.elements);
        vue.montrer();
      } catch {
        vue = null;
        contenu.replaceChildren(element("p", {}, `La page n'a pas pu montrer les octets de ${fichier.name}.`));
      }
    },
  };
}

// The section for one run.
function vueDUneExecution({ fichier, copie, gardee, texte, premiers, cadres }) {
  const lisible = gardee && copie.size > 0;
  const total = lisible ? Math.max(fichier.size, copie.size) : fichier.size;
  const carte = carteDesOctets(premiers, fichier.size, copie.size, total);
  // What the run's section holds and what it has chosen: `executee`, whether
  // the program has run (before, nothing of its groups); `pixel`, [x, y]
  // where the selection is a pixel chosen in a picture; `numero`, the last
  // description asked for (an older one is dropped).
  const t = {
    carte, total, lisible, executee: texte !== null, lecteur: blocsDOctets(fichier, lisible ? copie : null),
    choisie: element("div", { id: "octet-choisi" }, element("p", {}, MOTS_DE_LA_SECTION.rien)),
    annonce: element("p", { class: "hors-vue", "aria-live": "polite" }),
    lignesVues: element("div", { id: "lignes-contenu" }),
    images: null, ligneChoisie: null, pixel: null, numero: 0, grille: null,
  };
  const image = carte.image.illisible ? null : { largeur: carte.image.largeur, hauteur: Math.abs(carte.image.hauteur) };
  t.grille = total === 0 ? null : grilleDOctets({
    total, moities: lisible ? ["avant", "apres"] : ["avant"], nom: MOTS_DE_LA_SECTION.nomDeLaGrille,
    cellule: (octet, moitie) => celluleEnMots(carte, t.lecteur.valeurs(octet), octet, moitie, lisible),
    lire: t.lecteur.lire,
    choisi: (octet, moitie, selection) => decrireLeChoix(t, octet, selection),
  });
  const { grille } = t;
  const pourquoi = sansCopie({ texte, tailleFichier: fichier.size, tailleCopie: copie.size, gardee });
  const parties = { ...t, montrerLignes: (y) => montrerLesLignes(t, y), image: Boolean(image) };
  return {
    elements: [element("p", {}, pourquoi ?? MOTS_DE_LA_SECTION.grille), ...(grille ? elementsDeLaGrille(carte, grille, total, parties) : [])],
    montrer() {
      if (!grille) return;
      grille.montrer();
      if (t.executee) montrerLesLignes(t);
      if (image) t.images = pixelsCliquables(cadres, image, (x, y) => choisirLePixel(t, x, y), "aide-images");
    },
    choisirPlage(debut, fin) {
      if (!grille || debut >= total) return;
      grille.element.scrollIntoView({ block: "nearest" });
      grille.selectionner(debut, Math.min(fin, total), { focus: true });
    },
    detruire() {
      grille?.detruire();
      t.images?.detruire();
    },
  };
}

// The rows, with row `y` shown (by default, the one shown before).
function montrerLesLignes(t, y = t.ligneChoisie) {
  t.ligneChoisie = y;
  t.lignesVues.replaceChildren(...rendre(lesLignes(t.carte, t.ligneChoisie)));
}

// The byte chosen in the grid, and the selection [debut, fin) around it:
// said, marked in the pictures, and its row shown.
async function decrireLeChoix(t, octet, [debut, fin]) {
  publier(SUJETS.octetsChoisis, { octet, debut, fin });
  const n = ++t.numero;
  const q = quoiOctet(t.carte, octet);
  const ligne = q.pixel?.ligne ?? q.remplissage?.ligne;
  if (!t.pixel && q.pixel && t.images) t.images.marquer(q.pixel.colonne, q.pixel.ligne);
  const blocs = await description(t.carte, t.lecteur, q, [debut, fin], t.pixel, t.lisible, t.executee);
  if (n !== t.numero) return;
  t.choisie.replaceChildren(...rendre(blocs));
  if (ligne !== undefined && ligne !== t.ligneChoisie) montrerLesLignes(t, ligne);
}

// The pixel (x, y) chosen in a picture: its bytes selected in the grid.
function choisirLePixel(t, x, y) {
  const p = octetsDuPixel(t.carte, x, y);
  t.annonce.textContent = annoncePixel(x, y, p);
  if (!p || p.debut >= t.total) {
    t.numero++;
    t.choisie.replaceChildren(...rendre(pixelChoisi(t.carte, x, y, { avant: [], apres: null })));
    return;
  }
  t.pixel = [x, y];
  t.grille.selectionner(p.debut, Math.min(p.fin, t.total));
  t.pixel = null;
}

// What follows the first words where there is a grid: how to use it and
// the pictures, "Aller à l'octet", the chosen byte, the grid, its legend,
// and the rows.
function elementsDeLaGrille(carte, grille, total, { choisie, annonce, lignesVues, montrerLignes, image, lisible, executee }) {
  const { titres } = MOTS_DE_LA_SECTION;
  const lignes = executee ? [...choixDeLigne(carte, montrerLignes), lignesVues] : [element("p", {}, MOTS_DE_LA_SECTION.lignesApres)];
  return [
    element("p", { id: "aide-octets" }, MOTS_DE_LA_SECTION.clavier),
    ...(image ? [element("p", { id: "aide-images" }, MOTS_DE_LA_SECTION.images)] : []),
    allerA(total, (octet) => grille.selectionner(octet, octet + 1, { focus: true })),
    element("h3", {}, titres.choisi), choisie, annonce,
    grille.element,
    element("h3", {}, titres.legende), legende(carte, lisible),
    element("h3", {}, titres.lignes), ...lignes,
  ];
}

// The file's bytes and the copy's (null without one) a block at a time:
// lire(debut, fin) reads those that are not yet read, valeurs(octet) gives
// what is read of a byte: { avant, apres }, a number, null where that side
// has no such byte, undefined where there is no copy; or null while unread.
function blocsDOctets(fichier, copie) {
  const lus = new Map(); // block: { avant, apres }, the oldest first
  const enCours = new Map(); // block: its read
  function bloc(k) {
    if (lus.has(k)) return Promise.resolve();
    if (!enCours.has(k)) {
      const [debut, fin] = [k * BLOC, (k + 1) * BLOC];
      enCours.set(k, Promise.all([octetsDe(fichier, debut, fin), copie && octetsDe(copie, debut, fin)]).then(([avant, apres]) => {
        lus.set(k, { avant, apres });
        if (lus.size > BLOCS_GARDES) lus.delete(lus.keys().next().value);
      }).finally(() => enCours.delete(k)));
    }
    return enCours.get(k);
  }
  return {
    lire(debut, fin) {
      const blocs = [];
      for (let k = Math.floor(debut / BLOC); k * BLOC < fin; k++) blocs.push(bloc(k));
      return Promise.all(blocs);
    },
    // The file's bytes [debut, fin), as far as it goes: a field's, an entry's.
    champ: ({ debut, fin }) => octetsDe(fichier, debut, fin),
    valeurs(octet) {
      const b = lus.get(Math.floor(octet / BLOC));
      if (!b) return null;
      const i = octet % BLOC;
      return { avant: i < b.avant.length ? b.avant[i] : null, apres: !b.apres ? undefined : i < b.apres.length ? b.apres[i] : null };
    },
  };
}

// What a cell shows of a byte, and its name; null while it is read.
function celluleEnMots(carte, v, octet, moitie, copie) {
  if (!v) return null;
  const q = quoiOctet(carte, octet);
  const valeur = moitie === "apres" ? v.apres : v.avant;
  const change = copie && v.apres !== null && v.apres !== (v.avant ?? 0);
  return { texte: valeur === null ? "–" : hexa([valeur]), lettre: MOTS_DES_SORTES[q.sorte][0],
    classe: `s-${q.sorte}${moitie === "apres" && change ? " change" : ""}`, nom: annonceOctet(q, { ...v, copie, moitie }) };
}

// The description of the chosen byte, pixel or bytes, with the bytes that
// it needs read: those chosen, the field's, and an index's entry.
async function description(carte, lecteur, q, [debut, fin], pixel, copie, executee) {
  const bout = Math.min(fin, debut + OCTETS_DANS_LA_TABLE);
  await lecteur.lire(debut, bout);
  const vs = [];
  for (let octet = debut; octet < bout; octet++) vs.push(lecteur.valeurs(octet));
  const v = { avant: vs.map((x) => x?.avant ?? undefined), apres: copie ? vs.map((x) => x?.apres ?? undefined) : null };
  if (q.champ) v.champ = await lecteur.champ(q.champ);
  const entree = async (index) => {
    const e = entreeDeLIndice(carte, index);
    return { index, ...e, octets: e ? await lecteur.champ(e) : null };
  };
  if (pixel) {
    const index = indiceDuPixel(carte, octetsDuPixel(carte, ...pixel), v.avant[0] ?? 0);
    if (index !== null) v.entree = await entree(index);
    return pixelChoisi(carte, pixel[0], pixel[1], v);
  }
  if (fin - debut > 1) return plageChoisie(carte, debut, fin, v);
  const un = { avant: vs[0]?.avant ?? null, apres: vs[0]?.apres ?? null, copie, champ: v.champ, executee };
  if (q.pixel?.index && carte.image.bits === 8) un.entree = await entree(un.avant ?? 0);
  return octetChoisi(carte, q, un);
}

// The field "Aller à l'octet": a position in decimal or in hex (0x…), which
// `aller` takes; what is wrong with one, said beside it.
function allerA(total, aller) {
  const saisie = element("input", { id: "aller-octet", type: "text", spellcheck: "false", autocomplete: "off",
    "aria-describedby": "aller-aide aller-erreur" });
  const erreur = element("p", { id: "aller-erreur", "aria-live": "polite" });
  const bouton = element("button", { type: "button" }, MOTS_DE_LA_SECTION.allerBouton);
  const valider = () => {
    const r = lirePosition(saisie.value, total);
    erreur.textContent = r.erreur ?? "";
    if (r.erreur) saisie.setAttribute("aria-invalid", "true");
    else {
      saisie.removeAttribute("aria-invalid");
      aller(r.octet);
    }
  };
  saisie.addEventListener("keydown", (e) => {
    if (e.key === "Enter") valider();
  });
  bouton.addEventListener("click", valider);
  return element("div", { class: "aller" },
    element("p", {}, element("label", { for: "aller-octet" }, MOTS_DE_LA_SECTION.aller), " ", saisie, " ", bouton),
    element("p", { id: "aller-aide", class: "aide" }, MOTS_DE_LA_SECTION.allerAide), erreur);
}

// The kinds of byte in this file, each with its letter and its colour in
// the grid, and how a changed byte shows where there is a copy.
function legende(carte, copie) {
  const entree = (classe, temoin, nom, sens) => element("li", {},
    element("span", { class: `temoin ${classe}`, "aria-hidden": "true" }, temoin), " ", element("strong", {}, nom), `\u00a0: ${sens}`);
  return element("ul", { class: "legende" },
    ...sortesPresentes(carte).map((s) => entree(`s-${s}`, ...MOTS_DES_SORTES[s])),
    ...(copie ? [entree("s-pixels change", "FF", ...MOTS_DE_LA_SECTION.change)] : []));
}

// The field that adds a row, as seen, to the table "Les lignes".
function choixDeLigne(carte, choisir) {
  if (!carte.rangs) return [];
  const saisie = element("input", { id: "ligne-choisie", type: "number", min: 0, max: carte.rangs.nombre - 1, step: 1 });
  const bouton = element("button", { type: "button" }, MOTS_DE_LA_SECTION.ligneBouton);
  const valider = () => {
    const v = saisie.valueAsNumber;
    if (Number.isInteger(v) && v >= 0 && v < carte.rangs.nombre) choisir(v);
  };
  saisie.addEventListener("keydown", (e) => {
    if (e.key === "Enter") valider();
  });
  bouton.addEventListener("click", valider);
  return [element("p", { class: "aller" }, element("label", { for: "ligne-choisie" }, MOTS_DE_LA_SECTION.ligne), " ", saisie, " ", bouton,
    MOTS_DE_LA_SECTION.lignes(carte.rangs.nombre))];
}
