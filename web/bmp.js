"use strict";
// What the page knows of the BMP format: the only place that knows where its
// fields lie. Every number is little-endian.

// The file header, all that the program itself reads: its fields as
// [debut, fin) of the file.
const ENTETE_FICHIER = 14;
const CHAMPS_FICHIER = [
  { champ: "signature", debut: 0, fin: 2 },
  { champ: "taille", debut: 2, fin: 6 }, // the program's taillefichier
  { champ: "reserve", debut: 6, fin: 10 },
  { champ: "debut", debut: 10, fin: 14 }, // the program's offset
];

// The picture's own header follows, and its first field says how long it is:
// 12 bytes for OS/2's, 40 or more for Windows'.
const CHAMPS_OS2 = [
  { champ: "dib", debut: 14, fin: 18 },
  { champ: "largeur", debut: 18, fin: 20 },
  { champ: "hauteur", debut: 20, fin: 22 },
  { champ: "plans", debut: 22, fin: 24 },
  { champ: "bits", debut: 24, fin: 26 },
];
const CHAMPS_WINDOWS = [
  { champ: "dib", debut: 14, fin: 18 },
  { champ: "largeur", debut: 18, fin: 22, signe: true },
  { champ: "hauteur", debut: 22, fin: 26, signe: true }, // negative: the rows go top down
  { champ: "plans", debut: 26, fin: 28 },
  { champ: "bits", debut: 28, fin: 30 },
  { champ: "compression", debut: 30, fin: 34 },
];
// The first bytes of a file that hold both headers, as far as the page reads them.
const ENTETES = 54;

// The field's value in `octets`, or undefined where they stop short of it.
function champ(octets, { debut, fin, signe = false }) {
  if (octets.length < fin) return undefined;
  let valeur = 0;
  for (let i = fin - 1; i >= debut; i--) valeur = valeur * 256 + octets[i];
  const bits = 8 * (fin - debut);
  return signe && valeur >= 2 ** (bits - 1) ? valeur - 2 ** bits : valeur;
}

// Both headers from a file's first bytes (ENTETES at most): the file header
// as the program reads it, a short file counted as zero-filled, and what the
// picture's header says, or that it cannot be read.
function lireEntete(octets) {
  const entete = new Uint8Array(ENTETE_FICHIER);
  entete.set(octets.subarray(0, ENTETE_FICHIER));
  const [, taille, , debut] = CHAMPS_FICHIER.map((c) => champ(entete, c));
  const dib = champ(octets, CHAMPS_OS2[0]) ?? null;
  const champs = dib === 12 ? CHAMPS_OS2 : dib >= 40 ? CHAMPS_WINDOWS : [];
  const image = { compression: 0, ...Object.fromEntries(champs.map((c) => [c.champ, champ(octets, c)])) }; // OS/2's has no compression
  const lisible = champs.length > 0 && champs.every((c) => image[c.champ] !== undefined) && image.largeur > 0 &&
    image.hauteur !== 0 && [1, 2, 4, 8, 16, 24, 32].includes(image.bits);
  return { entete, taille, debut, signature: String.fromCharCode(...entete.subarray(0, 2)),
    image: lisible ? image : { dib, illisible: true } };
}

// Where the rows of an uncompressed picture lie, its pixels at `debut`: each
// row is padded to a multiple of 4 bytes, and the rows go from the bottom up
// unless the height is negative.
function lignes({ largeur, hauteur, bits }, debut) {
  const pixels = Math.ceil((largeur * bits) / 8);
  const pas = Math.ceil((largeur * bits) / 32) * 4;
  const nombre = Math.abs(hauteur);
  return {
    pixels, // the bytes of a row's pixels
    remplissage: pas - pixels,
    pas, // a stored row, padding included
    nombre,
    fin: debut + pas * nombre,
    // Where row y starts, y = 0 being the top row as the picture is seen.
    ligne: (y) => debut + (hauteur > 0 ? nombre - 1 - y : y) * pas,
  };
}
