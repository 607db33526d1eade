// What the section "Tous les octets" says, as pure functions: from the map
// of the bytes (noyau/carte.js) and the bytes read, the words of the grid's
// cells, of the chosen byte or pixel, of the legend and of the rows, as strings or
// as descriptions (noyau/description.js).
import { COMPRESSIONS, champ } from "../noyau/bmp.js";
import { ligneDuFichier, octetsDuPixel, quoiOctet } from "../noyau/carte.js";
import { GARDEES, aspectDeLaCopie } from "../noyau/couleurs.js";
import { MOTS_DES_SORTES, NOMS_DES_OCTETS_D_ENTREE, colonnesEnMots, laCouleur, nomDuChamp, quoiEnMots } from "../noyau/carte_mots.js";
import { etendue, hexa, hexa0x, nombre, octets, plage } from "../noyau/nombres.js";

const ordinale = (n) => `${n}${n === 1 ? "re" : "e"}`; // la 1re ligne
const ordinal = (n) => `${n}${n === 1 ? "er" : "e"}`; // le 1er octet

const PLACES = ["premier", "deuxième", "troisième"];

// The name of a cell of the grid, as it is announced: the byte, what it is,
// and its value in this half (`apres` for the copy's), and the other's where
// the program changed it.
// A value is a number, null where that side has no such byte, undefined
// while it is read; `copie` is false where the grid shows no copy.
export function annonceOctet(q, { avant, apres, copie, moitie }) {
  const debut = `octet ${q.position} (${hexa0x(q.position)}), ${quoiEnMots(q)}\u00a0: `;
  const valeur = moitie === "apres" ? apres : avant;
  const autre = moitie === "apres" ? avant : apres;
  if (valeur === undefined) return `${debut}en lecture`;
  if (valeur === null) return debut + (moitie === "apres" ? "absent de la copie" : "absent du fichier");
  if (!copie || autre === undefined) return debut + hexa0x(valeur);
  if (autre === null) return `${debut}${hexa0x(valeur)}, ${moitie === "apres" ? "absent du fichier" : "absent de la copie"}`;
  if (valeur === autre) return `${debut}${hexa0x(valeur)}, inchangé`;
  return `${debut}${hexa0x(valeur)}, ${moitie === "apres" ? `changé, ${hexa0x(autre)} dans le fichier` : `changé en ${hexa0x(autre)}`}`;
}

// The chosen byte, in full. v: { avant, apres, copie } as above, and the
// bytes of its field (`champ`) or, for an index, of its entry in the table
// (`entree`), as read from the file.
export function octetChoisi(carte, q, v) {
  const liste = [["Position", `${nombre(q.position)} (${hexa0x(q.position)})`]];
  liste.push(["Avant", v.avant === null ? "absent du fichier, que le programme lit comme un zéro" : hexa0x(v.avant)]);
  if (v.copie) liste.push(["Après", v.apres === null ? "absent de la copie" : hexa0x(v.apres)]);
  const [, nom, sens] = MOTS_DES_SORTES[q.sorte];
  liste.push(["Sorte", q.sorte === "hors" || q.sorte === "zeros" ? `${nom}\u00a0: ${sens}` : nom]);
  if (q.champ) liste.push(...leChamp(q, v.champ));
  if (q.entree) liste.push(["Entrée de la table", `${q.entree.numero} (${etendue(q.entree.debut, q.entree.fin)}), son ` +
    `${NOMS_DES_OCTETS_D_ENTREE[q.place]}`]);
  if (q.pixel) liste.push(...lePixel(carte, q.pixel, v));
  if (q.remplissage) liste.push(["Remplissage", `de la ligne ${q.remplissage.ligne} (${etendue(q.remplissage.debut, q.remplissage.fin)})` +
    "\u00a0: aucune visionneuse ne le montre"]);
  liste.push(["Groupe du programme", leGroupe(carte, q, v)], ["Changé", changeEnMots(q, v)]);
  const blocs = [{ liste }];
  if (q.sorte === "donnees") blocs.push({ texte: pasUnAUn(carte) });
  return blocs;
}

function leChamp(q, octetsLus) {
  const { champ: c } = q;
  const n = c.fin - c.debut;
  const lignes = [["Champ", `${nomDuChamp(c)} (${etendue(c.debut, c.fin)})${n > 1 ? `, son ${ordinal(q.place + 1)}\u00a0octet` : ""}`]];
  if (octetsLus) lignes.push(["Valeur du champ", valeurDuChamp(c, octetsLus)]);
  return lignes;
}

// A pixel's byte: the pixel, and its colour, its index and entry, or the
// indices that it holds, from its value in the file (v.avant).
function lePixel(carte, p, v) {
  const { bits } = carte.image;
  const lignes = [["Pixel", `ligne ${p.ligne}, ${colonnesEnMots(p)}`]];
  if (!p.index) lignes.push(["Couleur", p.composantes.length ? p.composantes.join(" et ") : "aucune\u00a0: octet inutilisé"]);
  else if (bits === 8 && v.entree) lignes.push(["Indice", indiceEnMots(v.entree)]);
  else if (bits < 8) {
    const de = v.avant ?? 0;
    const indices = [];
    for (let c = p.colonne; c <= p.derniere; c++) indices.push(`colonne ${c}\u00a0: ${Math.floor(de / 2 ** (8 - bits * (c - p.colonne + 1))) % 2 ** bits}`);
    lignes.push(["Indices", `${indices.join(", ")}, ${bits}\u00a0bit${bits > 1 ? "s" : ""} chacun, le premier dans les bits de poids fort`]);
  }
  if (p.taille > 1) lignes.push(["Octets du pixel", `${nombre(p.debut)}–${nombre(p.fin - 1)}, son ${ordinal(p.place + 1)}\u00a0octet`]);
  else if (bits === 8) lignes.push(["Octet du pixel", nombre(p.debut)]);
  return lignes;
}

// An index, and its entry in the table: { index, debut, fin, octets } as
// entreeDeLIndice() gives it, with its bytes; no debut where the table
// has no such entry.
function indiceEnMots({ index, debut, fin, octets: e }) {
  if (debut === undefined) return `${index}, une entrée que la table des couleurs n'a pas`;
  const noms = NOMS_DES_OCTETS_D_ENTREE.slice(0, 3).map((nom, i) => `${nom} ${e[i]}`).join(", ");
  return `${index}\u00a0: l'entrée ${index} de la table des couleurs (${etendue(debut, fin)}), ${noms}`;
}

// Before the run (v.executee false), the page does not tell the program's
// groups: the exercises ask for them first. Only a byte can be chosen then,
// in the grid, as the pictures show once the program has run.
const PAS_ENCORE = "la page le dira une fois que le programme aura tourné";

function leGroupe(carte, q, v) {
  if (v.executee === false) return PAS_ENCORE;
  const g = q.groupe;
  if (g) {
    const fait = g.place === 0 ? "que le programme laisse tel quel" : "que le programme met à 255";
    return `groupe ${nombre(g.numero)} (${etendue(g.debut, g.fin)})\u00a0: c'en est le ${PLACES[g.place]} octet, ${fait}`;
  }
  if (carte.tailleCopie === 0) return "aucun\u00a0: le programme a écrit une copie vide";
  if (q.position < carte.debut) return `aucun\u00a0: les groupes commencent au début de l'image, à l'octet ${nombre(carte.debut)}`;
  return "aucun\u00a0: il est au-delà de la taille déclarée, et le programme ne le recopie pas";
}

function changeEnMots(q, { avant, apres, copie, executee }) {
  if (executee === false) return "pas encore\u00a0: le programme n'a pas tourné";
  if (!copie) return q.groupe ? "la page ne peut pas relire la copie" : "non";
  if (apres === null) return "non\u00a0: il n'est pas dans la copie";
  const de = avant ?? 0;
  if (de === apres) return apres === 255 && q.groupe?.place > 0 ? "non\u00a0: il valait déjà 0xFF" : "non";
  return `oui\u00a0: ${hexa0x(de)} devient ${hexa0x(apres)}`;
}

// A field's value, from its bytes in the file (fewer where the file stops
// short of its end).
function valeurDuChamp(c, lus) {
  const n = c.fin - c.debut;
  const coupe = lus.length === n ? "" : `\u00a0; le fichier n'en a que ${octets(lus.length)}` +
    (c.sorte === "fichier" ? ", et le programme compte les autres comme des zéros" : "");
  if (lus.length < n && c.sorte !== "fichier") return `${hexa(lus) || "aucun octet"}${coupe}`;
  const plein = new Uint8Array(n);
  plein.set(lus); // the program counts the bytes of its header that are missing as zeros
  if (c.champ === "signature") return `${hexa(plein)}, soit «\u00a0${String.fromCharCode(...plein)}\u00a0»${coupe}`;
  if (n > 4) return `${hexa(plein)} (${octets(n)})`;
  const v = champ(plein, { debut: 0, fin: n, signe: c.signe });
  return valeurEnMots(c.champ, v) + (c.masque ? "" : ` (${hexa(plein)})`) + coupe;
}

function valeurEnMots(nom, v) {
  if (nom.startsWith("masque")) return hexa0x(v, 8);
  const mots = {
    taille: () => octets(v),
    dib: () => `${octets(v)}${v === 12 ? ", un en-tête OS/2" : ""}`,
    largeur: () => `${nombre(v)}\u00a0pixels`,
    hauteur: () => `${nombre(v)}\u00a0pixels, ${v < 0 ? "les lignes rangées de haut en bas" : "les lignes rangées de bas en haut"}`,
    compression: () => `${v}\u00a0: ${COMPRESSIONS[v] ?? "inconnue"}`,
    tailleImage: () => (v === 0 ? "0\u00a0: non donnée" : octets(v)),
    couleurs: () => (v === 0 ? "0\u00a0: toutes celles que permettent les bits par pixel" : nombre(v)),
    importantes: () => (v === 0 ? "0\u00a0: toutes" : nombre(v)),
  };
  return mots[nom]?.() ?? nombre(v);
}

// Why the pixels of the picture cannot be told from its bytes.
function pasUnAUn(carte) {
  const { image } = carte;
  if (image.illisible) return "L'en-tête de l'image est trop court ou trop étrange pour être lu\u00a0: la page ne sait pas à quel pixel chaque octet appartient.";
  return `Cette image est compressée (${COMPRESSIONS[image.compression] ?? `compression ${image.compression}`})\u00a0: ` +
    "ses pixels ne correspondent pas un à un à ses octets, et la page ne dit pas à quel pixel chaque octet appartient.";
}

// The chosen pixel, at column x of row y as seen: its bytes, and what the
// program did to each. v: { avant, apres }, its bytes in the file and in the
// copy, each undefined where that side has none (apres null without a copy),
// and up to 8 bits a pixel `entree`, its index and entry as for octetChoisi().
export function pixelChoisi(carte, x, y, v) {
  const p = octetsDuPixel(carte, x, y);
  if (!p) return [{ texte: `Le pixel ligne ${y}, colonne ${x}. ${pasUnAUn(carte)}` }];
  const qs = [];
  for (let octet = p.debut; octet < p.fin; octet++) qs.push(quoiOctet(carte, octet));
  const bits = !p.bits ? "" : p.bits[0] === p.bits[1] ? `, son bit ${p.bits[0]}` : `, ses bits ${p.bits[0]} à ${p.bits[1]}`;
  const noms = nomsDesOctets(qs);
  return [
    { texte: `Le pixel ligne ${y}, colonne ${x}\u00a0: ${etendue(p.debut, p.fin)}${bits}.` },
    tableDesOctets(qs.length > 1 ? "Ses octets" : "Son octet", "Ce qu'il tient", qs, noms, v),
    ...(v.entree ? [{ texte: `Son indice est ${indiceEnMots(v.entree)}.` }] : []),
    { texte: ceQueFaitLeProgramme(carte, qs, noms) },
  ];
}

// Bytes chosen together, [debut, fin): a field, a group, a row, or any.
// v as for pixelChoisi(), and `champ`, the field's bytes where it is one.
// The table stops after its first OCTETS_DANS_LA_TABLE bytes, at most.
export const OCTETS_DANS_LA_TABLE = 16;
export function plageChoisie(carte, debut, fin, v) {
  const q = quoiOctet(carte, debut);
  const qs = [];
  for (let octet = debut; octet < Math.min(fin, debut + OCTETS_DANS_LA_TABLE); octet++) qs.push(quoiOctet(carte, octet));
  const est = (x) => x && x.debut === debut && x.fin === fin;
  const rangee = q.pixel && carte.rangs ? ligneDuFichier(carte, Math.floor((debut - carte.debut) / carte.rangs.tailleLigne)) : null;
  const nom = est(q.champ) ? `le champ «\u00a0${nomDuChamp(q.champ)}\u00a0», ${valeurDuChamp(q.champ, v.champ)}` :
    est(q.groupe) ? `le groupe ${nombre(q.groupe.numero)} du programme` :
    rangee && rangee.debut === debut && rangee.remplissage[1] === fin ? `la ligne ${rangee.ligne}, la ${ordinale(rangee.fichier + 1)} du fichier` : "";
  const suite = fin - debut > qs.length ? ` Le tableau en montre les ${OCTETS_DANS_LA_TABLE} premiers.` : "";
  return [
    { texte: `Les ${etendue(debut, fin)}${nom ? `\u00a0: ${nom}` : ""}.${suite}` },
    tableDesOctets("Ces octets", "Ce qu'il est", qs, qs.map(quoiEnMots), v),
  ];
}

// A table of bytes, each with what it is, its group, and its values.
function tableDesOctets(titre, quoi, qs, noms, v) {
  const valeur = (x) => (x === undefined ? "—" : hexa([x]));
  return {
    tableau: titre, colonnes: ["Octet", quoi, "Groupe du programme", "Avant", "Après"], hexa: [3, 4],
    lignes: qs.map((q, i) => ({
      cellules: [nombre(q.position), noms[i], q.groupe ? `${nombre(q.groupe.numero)}, son ${PLACES[q.groupe.place]} octet` : "aucun",
        valeur(v.avant[i]), v.apres ? valeur(v.apres[i]) : "—"],
      octets: [q.position, q.position + 1],
    })),
  };
}

// Each byte of a pixel by the colour that it holds, where each holds one
// colour at most, else by its place.
function nomsDesOctets(qs) {
  const parCouleur = qs.every((q) => q.pixel && (q.pixel.index || q.pixel.composantes.length <= 1));
  return qs.map((q, i) => {
    if (!q.pixel) return quoiEnMots(q);
    if (q.pixel.index) return "son indice";
    if (parCouleur) return q.pixel.composantes.length ? `son ${q.pixel.composantes[0]}` : "son octet inutilisé";
    return `son ${ordinal(i + 1)}\u00a0octet (${laCouleur(q.pixel)})`;
  });
}

function ceQueFaitLeProgramme(carte, qs, nomsDesOctets_) {
  if (carte.tailleCopie === 0) return "Le programme a écrit une copie vide\u00a0: il n'a rien changé.";
  const noms = qs.map((q, i) => (q.pixel ? nomsDesOctets_[i] : `l'octet ${nombre(q.position)}`));
  const liste = (k) => k.map((i) => noms[i]).join(" et ");
  const par = (f) => qs.map((q, i) => (f(q) ? i : -1)).filter((i) => i >= 0);
  const garde = par((q) => q.groupe?.place === 0);
  const change = par((q) => q.groupe?.place > 0);
  const hors = par((q) => !q.groupe);
  const faits = [];
  if (garde.length) faits.push(`laisse ${liste(garde)} ${garde.length > 1 ? "tels quels" : "tel quel"}`);
  if (change.length) faits.push(`met à 255 ${liste(change)}`);
  if (hors.length) faits.push(`ne touche pas à ${liste(hors)}, hors de ses groupes`);
  return `Le programme ${faits.join(", et ")}.`;
}

// The table "Les lignes": the first eight rows in the order the file stores
// them, and row `choisie` (as seen) if it is not among them; then why each
// of the first rows keeps the colour it keeps.
export function lesLignes(carte, choisie = null) {
  if (!carte.rangs) return [{ texte: pasUnAUn(carte) }];
  const { rangs, image } = carte;
  const n = Math.min(8, rangs.nombre);
  const fichiers = [...Array(n).keys()];
  const enFichier = (y) => (image.hauteur > 0 ? rangs.nombre - 1 - y : y);
  if (choisie !== null && enFichier(choisie) >= n) fichiers.push(enFichier(choisie));
  const rangees = fichiers.map((f) => ligneDuFichier(carte, f));
  const sens = rangs.nombre === 1 ? "L'image n'a qu'une ligne, la ligne 0." : image.hauteur > 0 ?
    `Le fichier range ses lignes de bas en haut\u00a0: sa première ligne est la ligne ${rangs.nombre - 1}, en bas de l'image\u00a0; la ligne 0 est celle du haut.` :
    "Le fichier range ses lignes de haut en bas\u00a0: sa première ligne est la ligne 0, en haut de l'image.";
  const titre = n === 1 ? "La seule ligne" : `Les ${n} premières lignes, dans l'ordre du fichier`;
  return [
    { texte: `Chaque ligne fait ${octets(rangs.pixels)} de pixels et ${octets(rangs.remplissage)} de remplissage, ` +
      `soit ${octets(rangs.tailleLigne)}. ${sens}` },
    {
      tableau: fichiers.length > n ? `${titre}, et la ligne choisie` : titre,
      colonnes: ["Dans le fichier", "Ligne", "Octets", "Pixels", "Remplissage", "Son premier octet", "Ce qui reste"],
      hexa: [],
      lignes: rangees.map((r) => ({
        cellules: [ordinale(r.fichier + 1), String(r.ligne), plage(r.debut, r.remplissage[1]), plage(...r.pixels),
          rangs.remplissage ? plage(...r.remplissage) : "aucun", r.place === null ? "hors de la copie" : `${PLACES[r.place]} d'un groupe`,
          laisseDeLaLigne(carte, r)],
        octets: [r.debut, r.remplissage[1]],
      })),
    },
    { texte: rayures(carte, rangees) },
  ];
}

// What the program leaves of a row: in 24 bits, one colour of all its
// pixels; otherwise one byte in three, from the first that it leaves.
function laisseDeLaLigne(carte, { place }) {
  if (place === null) return "tout\u00a0: il ne l'atteint pas";
  if (carte.image.bits === 24) return `le ${GARDEES[place]}`;
  const ks = [];
  let k = (3 - place) % 3 + 1;
  for (; k <= carte.rangs.tailleLigne && ks.length < 3; k += 3) ks.push(k);
  if (ks.length === 1) return `son octet ${ks[0]}`;
  return k <= carte.rangs.tailleLigne ? `ses octets ${ks.join(", ")}…` : `ses octets ${ks.slice(0, -1).join(", ")} et ${ks.at(-1)}`;
}

// The rows one by one, in the order the file stores them.
function rayures(carte, rangees) {
  const { rangs, image } = carte;
  const vues = rangees.slice(0, 3).filter((r) => r.place !== null);
  if (vues.length === 0) return "Le programme ne va pas jusqu'aux lignes\u00a0: il n'en change aucun octet.";
  if (image.bits !== 24) {
    const sorte = image.bits <= 8 ? `Chaque octet de pixel tient ${image.bits === 8 ? "l'indice d'un pixel" : "les indices de plusieurs pixels"} dans la table ` +
      `des couleurs\u00a0: le programme en garde un sur trois, et met les autres à 255, soit l'indice ${2 ** image.bits - 1} pour chaque pixel.` :
      `Chaque pixel fait ${octets(image.bits / 8)}, et non 3\u00a0: d'un pixel à l'autre, ses octets tombent à d'autres places dans les groupes.`;
    return rangs.nombre === 1 ? sorte : `${sorte} Chaque ligne commence à la place où la précédente a laissé les groupes.`;
  }
  if (aspectDeLaCopie(image) === "jaune") return "Chaque ligne commence au premier octet d'un groupe\u00a0: tous les pixels gardent leur bleu et deviennent jaunes.";
  const phrases = vues.map((r, i) => `La ${ordinale(i + 1)} ligne du fichier, la ligne ${r.ligne}, commence au ${PLACES[r.place]} octet ` +
    `d'un groupe\u00a0: ses pixels gardent leur ${GARDEES[r.place]}${r.place === 0 ? " et deviennent jaunes" : ""}.`);
  return `${phrases.join(" ")} Puis cela recommence\u00a0: une ligne sur trois, à partir de la première du fichier, garde son bleu.`;
}

// The section's other words: what it says when there is a copy, how to use
// the grid and the pictures, and its fields' and headings' words.
export const MOTS_DE_LA_SECTION = {
  grille: "Chaque ligne de la grille montre 16\u00a0octets\u00a0: ceux du fichier sous «\u00a0Avant\u00a0», les mêmes de la copie " +
    "sous «\u00a0Après\u00a0», où ceux que le programme a changés sont en gras et soulignés.",
  clavier: "Dans la grille, les flèches vont d'un octet ou d'une ligne à l'autre\u00a0; Origine et Fin, au début et à la fin " +
    "de la ligne\u00a0; Page précédente et Page suivante, d'un écran\u00a0; Ctrl+Origine et Ctrl+Fin, au premier et au dernier " +
    "octet. Chaque ligne d'un tableau qui a un bouton en choisit les octets.",
  images: "Un clic sur un pixel de l'une des images en choisit les octets\u00a0; au clavier, sur une image, les flèches vont " +
    "d'un pixel à l'autre.",
  rien: "Choisissez un octet dans la grille, ou un pixel dans l'une des images.",
  nomDeLaGrille: "Octets du fichier",
  aller: "Aller à l'octet", allerBouton: "Aller", allerAide: "En décimal (54) ou en hexadécimal (0x36).",
  ligne: "Montrer aussi la ligne", ligneBouton: "Montrer",
  lignes: (n) => ` (de 0 en haut à ${nombre(n - 1)} en bas)`,
  lignesApres: "«\u00a0Les lignes\u00a0» dira, une fois que le programme aura tourné, où chaque ligne tombe dans ses groupes de trois.",
  titres: { choisi: "L'octet choisi", legende: "Légende", lignes: "Les lignes" },
  change: ["en gras et souligné, sous «\u00a0Après\u00a0»", "un octet que le programme a changé"],
};

// What is said aloud of a pixel chosen in a picture: where, and its bytes.
export function annoncePixel(x, y, p) {
  const ou = `ligne ${y}, colonne ${x}`;
  return p ? `${ou}\u00a0: ${etendue(p.debut, p.fin)}` : ou;
}

// Why the grid shows the file alone, or nothing; null where it shows both.
// `texte` null: the program has not run yet.
export function sansCopie({ texte, tailleFichier, tailleCopie, gardee }) {
  if (tailleFichier === 0 && tailleCopie === 0) return "Le fichier est vide (0\u00a0octet)\u00a0: il n'y a aucun octet à montrer.";
  if (texte === null) return "Le programme n'a pas encore tourné\u00a0: la grille ne montre que les octets du fichier.";
  if (!gardee) return "Le navigateur n'a pas gardé la copie\u00a0: la grille ne montre que les octets du fichier.";
  if (tailleCopie > 0) return null;
  if (texte.includes("erreur")) return "Le programme a écrit «\u00a0erreur\u00a0» et une copie vide\u00a0: la grille ne montre que les octets du fichier.";
  return "L'en-tête déclare une taille de 0\u00a0: le programme a écrit une copie vide, et la grille ne montre que les octets du fichier.";
}

// A position typed in "Aller à l'octet": decimal, or hexadecimal after 0x.
// { octet } or { erreur }, for a grid of `total` bytes.
export function lirePosition(texte, total) {
  const t = texte.replace(/\s/g, ""); // \s takes the no-break spaces too
  const m = /^(?:0x([0-9a-f]+)|(\d+))$/i.exec(t);
  if (!m) return { erreur: `«\u00a0${texte.trim()}\u00a0» n'est pas une position\u00a0: écrivez-la en décimal (54) ou en hexadécimal (0x36).` };
  const n = m[1] !== undefined ? parseInt(m[1], 16) : Number(m[2]);
  if (n < total) return { octet: n };
  return { erreur: `La grille a ${octets(total)}\u00a0: écrivez une position de 0 à ${nombre(total - 1)} (${hexa0x(total - 1)}).` };
}
