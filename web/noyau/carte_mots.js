// What each kind of byte is called, and what a byte is, in a few words, from
// the map of the bytes (carte.js): "Tous les octets" and the lesson name
// bytes alike.
import { ENTETE_FICHIER, NOMS_DES_CHAMPS, NOMS_DES_CHAMPS_IMAGE } from "./bmp.js";

// Each kind of byte: the letter that marks it in the grid, its name, and
// what it is, for the legend.
export const MOTS_DES_SORTES = {
  fichier: ["F", "en-tête du fichier", `les ${ENTETE_FICHIER} premiers octets, que le programme lit`],
  image: ["I", "en-tête de l'image", "sa largeur, sa hauteur, ses bits par pixel…"],
  masques: ["M", "masques", "les bits de chaque couleur dans un pixel"],
  couleurs: ["C", "table des couleurs", "les couleurs que les pixels désignent par leur numéro"],
  ecart: ["É", "écart", "entre les en-têtes et le début de l'image"],
  pixels: ["P", "pixels", "les couleurs des pixels, ligne par ligne"],
  donnees: ["D", "données de l'image", "qui ne correspondent pas aux pixels un à un"],
  remplissage: ["R", "remplissage", "au bout de chaque ligne, pour arriver à un multiple de 4\u00a0octets"],
  apres: ["A", "après la dernière ligne", "des octets que l'image n'utilise pas"],
  hors: ["H", "au-delà de la taille déclarée", "le programme ne les recopie pas"],
  zeros: ["Z", "zéros ajoutés", "le fichier s'arrête avant sa taille déclarée, et le programme lit des zéros à la place"],
};
export const NOMS_DES_OCTETS_D_ENTREE = ["bleu", "vert", "rouge", "réservé"];

export const nomDuChamp = (c) => (c.sorte === "fichier" ? NOMS_DES_CHAMPS[c.champ] : NOMS_DES_CHAMPS_IMAGE[c.champ]);
export const colonnesEnMots = (p) => (p.derniere === p.colonne ? `colonne ${p.colonne}` : `colonnes ${p.colonne} à ${p.derniere}`);
export const laCouleur = (p) => (p.index ? "indice dans la table des couleurs" : p.composantes.join(" et ") || "inutilisé");

// What a byte is, in a few words: its field, entry, pixel or padding, and
// its place there.
export function quoiEnMots(q) {
  const sur = (n) => (n > 1 ? `, octet ${q.place + 1} sur ${n}` : "");
  const avant = q.sorte === "hors" || q.sorte === "zeros" ? `${MOTS_DES_SORTES[q.sorte][1]}, ` : "";
  if (q.champ) return avant + nomDuChamp(q.champ) + sur(q.champ.fin - q.champ.debut);
  if (q.entree) return `${avant}table des couleurs, entrée ${q.entree.numero}, ${NOMS_DES_OCTETS_D_ENTREE[q.place]}`;
  if (q.pixel) return `${avant}pixel ligne ${q.pixel.ligne}, ${colonnesEnMots(q.pixel)}, ${laCouleur(q.pixel)}` +
    (q.pixel.taille > 1 ? `, octet ${q.pixel.place + 1} sur ${q.pixel.taille}` : "");
  if (q.remplissage) return `${avant}remplissage de la ligne ${q.remplissage.ligne}` + sur(q.remplissage.fin - q.remplissage.debut);
  const structure = { ecart: "écart avant l'image", apres: "après la dernière ligne", donnees: "données de l'image" };
  return avant + (structure[q.structure] ?? MOTS_DES_SORTES[q.structure][1]);
}
