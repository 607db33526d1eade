// What each byte of a file is, and which bytes each pixel is, as pure
// functions: the page's view of all the bytes (octets/section.js) and its words
// (octets/description_des_octets.js) rest on them, and the lesson. The format itself is bmp.js's.
import { ENTETES, champsDesEntetes, lignes, lireEntete, masquesDe, sansCompression, tableDesCouleurs } from "./bmp.js";

// The kinds of byte, in the order of the legend.
export const SORTES = ["fichier", "image", "masques", "couleurs", "ecart", "pixels", "donnees", "remplissage", "apres", "hors", "zeros"];
// The colours that a byte of a pixel may hold, and the masks that say so.
const COMPOSANTES = [["bleu", "bleu"], ["vert", "vert"], ["rouge", "rouge"], ["alpha", "alpha"]];

// The map of a file's bytes, from its first bytes (STRUCTURE at most, fewer
// in a short file), its size, and the size of the program's copy (0 where
// there is none): the header's fields, the colour table, and the rows where
// the pixels lie uncompressed, else `compresse`. `total`: the bytes shown,
// those of both unless said.
export function carteDesOctets(premiers, tailleFichier, tailleCopie, total = Math.max(tailleFichier, tailleCopie)) {
  const entete = lireEntete(premiers.subarray(0, ENTETES));
  const { image, debut, taille } = entete;
  const champs = champsDesEntetes(premiers);
  const table = tableDesCouleurs(premiers, image, debut);
  const rangs = !image.illisible && sansCompression(image) ? lignes(image, debut) : null;
  const masques = rangs ? masquesDe(premiers, image.bits) : null;
  return { entete, image, debut, taille, tailleFichier, tailleCopie, total, champs, table, rangs, masques, compresse: !rangs };
}

// What byte `octet` is. Its `sorte` is the kind that the legend gives it: past
// the file's end it is one of the zeros that the program reads there, past
// the declared size one that it leaves out, else what the format makes it.
// The rest says where it lies in that kind, and in the program's groups.
export function quoiOctet(carte, octet) {
  const q = { position: octet, dansFichier: octet < carte.tailleFichier, dansCopie: octet < carte.tailleCopie, ...structure(carte, octet) };
  if (octet >= carte.debut && octet < carte.tailleCopie) {
    const numero = Math.floor((octet - carte.debut) / 3) + 1;
    const premier = carte.debut + 3 * (numero - 1);
    q.groupe = { numero, debut: premier, fin: Math.min(premier + 3, carte.tailleCopie), place: octet - premier };
  }
  q.structure = q.sorte; // what the format makes of it, whatever the legend gives
  if (!q.dansFichier) q.sorte = "zeros";
  else if (octet >= carte.taille) q.sorte = "hors";
  return q;
}

// What the format makes of byte `octet`: a field, an entry of the colour table,
// a pixel, padding, or what lies between or after them.
function structure(carte, octet) {
  const champ = carte.champs.find((c) => octet >= c.debut && octet < c.fin);
  if (champ) return { sorte: champ.sorte, champ, place: octet - champ.debut };
  const { table, rangs, debut } = carte;
  if (table && octet >= table.debut && octet < table.fin) {
    const numero = Math.floor((octet - table.debut) / table.entree);
    const de = table.debut + numero * table.entree;
    return { sorte: "couleurs", entree: { numero, debut: de, fin: de + table.entree }, place: octet - de };
  }
  if (octet < debut) return { sorte: "ecart" };
  if (!rangs) return { sorte: "donnees" };
  if (octet >= rangs.fin) return { sorte: "apres" };
  const fichier = Math.floor((octet - debut) / rangs.tailleLigne);
  const ligne = vueDeLaLigne(carte, fichier);
  const k = octet - debut - fichier * rangs.tailleLigne;
  if (k >= rangs.pixels) {
    const de = debut + fichier * rangs.tailleLigne + rangs.pixels;
    return { sorte: "remplissage", remplissage: { ligne, fichier, debut: de, fin: de + rangs.remplissage }, place: octet - de };
  }
  return { sorte: "pixels", pixel: pixelDeLOctet(carte, ligne, fichier, k) };
}

// Row `fichier` of the file (0 the first stored) as the picture is seen,
// 0 at the top: the rows go from the bottom up unless the height is negative.
const vueDeLaLigne = (carte, fichier) => (carte.image.hauteur > 0 ? carte.rangs.nombre - 1 - fichier : fichier);

// The pixel, or pixels, that byte `k` of a row holds: from 8 bits up, one
// pixel of `taille` bytes, of which it is byte `place`, holding the colours
// whose masks reach it; below 8 bits, the indices of several pixels, the
// first one in its highest bits.
function pixelDeLOctet(carte, ligne, fichier, k) {
  const { bits, largeur } = carte.image;
  const rangee = carte.debut + fichier * carte.rangs.tailleLigne;
  if (bits < 8) {
    const parOctet = 8 / bits;
    const colonne = k * parOctet;
    const derniere = Math.min(colonne + parOctet, largeur) - 1;
    return { ligne, colonne, derniere, debut: rangee + k, fin: rangee + k + 1, place: 0, taille: 1, index: true };
  }
  const taille = bits / 8;
  const colonne = Math.floor(k / taille);
  const place = k % taille;
  const debut = rangee + colonne * taille;
  const pixel = { ligne, colonne, derniere: colonne, debut, fin: debut + taille, place, taille, index: bits === 8 };
  if (!pixel.index) pixel.composantes = composantesDe(carte.masques, place);
  return pixel;
}

// The colours whose masks reach byte `place` of a pixel.
const composantesDe = (masques, place) =>
  COMPOSANTES.filter(([, m]) => Math.floor(masques[m] / 2 ** (8 * place)) % 256 !== 0).map(([nom]) => nom);

// The bytes of the pixel at column x of row y as the picture is seen, row 0
// at the top: [debut, fin), and below 8 bits the bits of that byte that hold
// it, the highest first. Null where the pixels do not map to bytes one to
// one, or outside the picture.
export function octetsDuPixel(carte, x, y) {
  const { rangs, image } = carte;
  if (!rangs || x < 0 || y < 0 || x >= image.largeur || y >= rangs.nombre) return null;
  const rangee = rangs.ligne(y);
  if (image.bits >= 8) {
    const debut = rangee + (x * image.bits) / 8;
    return { debut, fin: debut + image.bits / 8 };
  }
  const bit = x * image.bits;
  const debut = rangee + Math.floor(bit / 8);
  return { debut, fin: debut + 1, bits: [7 - (bit % 8), 8 - (bit % 8) - image.bits] };
}

// The entry of the colour table that index `index` names, as [debut, fin),
// or null where the table has no such entry.
export function entreeDeLIndice(carte, index) {
  const t = carte.table;
  const debut = t ? t.debut + index * t.entree : 0;
  return t && debut + t.entree <= t.fin ? { debut, fin: debut + t.entree } : null;
}

// The index that pixel p (octetsDuPixel()'s) takes from `octet`, the
// value of its byte, up to 8 bits a pixel; null above.
export function indiceDuPixel(carte, p, octet) {
  const { bits } = carte.image;
  if (bits > 8) return null;
  return p.bits ? Math.floor(octet / 2 ** p.bits[1]) % 2 ** bits : octet;
}

// Row `fichier` in the order the file stores them: as seen, where it
// starts, its pixels and padding as [debut, fin), and where the first byte
// of its first pixel falls in the program's groups (0 the first of a
// group), or null where the program does not reach it.
export function ligneDuFichier(carte, fichier) {
  const { rangs, debut } = carte;
  const de = debut + fichier * rangs.tailleLigne;
  const place = de < carte.tailleCopie ? (fichier * rangs.tailleLigne) % 3 : null;
  return { fichier, ligne: vueDeLaLigne(carte, fichier), debut: de, pixels: [de, de + rangs.pixels],
    remplissage: [de + rangs.pixels, de + rangs.tailleLigne], place };
}

// The kinds that the file's bytes have, in the legend's order. A kind holds
// from one of these bounds to the next, and the rows repeat after the first
// two that the headers leave whole.
export function sortesPresentes(carte) {
  const { champs, table, rangs, debut } = carte;
  const bornes = [0, debut, carte.taille, carte.tailleFichier, ...champs.flatMap((c) => [c.debut, c.fin])];
  if (table) bornes.push(table.debut, table.fin);
  if (rangs) {
    const apres = Math.max(debut, champs.at(-1).fin, table?.fin ?? 0);
    const premiere = Math.max(0, Math.floor((apres - debut) / rangs.tailleLigne));
    for (const f of [premiere, premiere + 1]) bornes.push(debut + f * rangs.tailleLigne, debut + f * rangs.tailleLigne + rangs.pixels);
    bornes.push(apres, rangs.fin);
  }
  const vues = new Set(bornes.filter((b) => b >= 0 && b < carte.total).map((b) => quoiOctet(carte, b).sorte));
  return SORTES.filter((s) => vues.has(s));
}
