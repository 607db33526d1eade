// What the page knows of the BMP format: the only place that knows where its
// fields lie, and what each is called. Every number is little-endian.

// The program holds the size and the offset in signed 32-bit integers, and
// refuses 2 GiB or more.
export const MAXIMUM = 2 ** 31 - 1;

// The file header, all that the program itself reads: its fields as
// [debut, fin) of the file.
export const ENTETE_FICHIER = 14;
export const CHAMPS_FICHIER = [
  { champ: "signature", debut: 0, fin: 2 },
  { champ: "taille", debut: 2, fin: 6 }, // the program's taillefichier
  { champ: "reserve", debut: 6, fin: 10 },
  { champ: "debut", debut: 10, fin: 14 }, // the program's offset
];
export const NOMS_DES_CHAMPS = { signature: "signature", taille: "taille du fichier", reserve: "réservé", debut: "début de l'image" };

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
export const ENTETES = 54;

// The field's value in `octets`, or undefined where they stop short of it.
export function champ(octets, { debut, fin, signe = false }) {
  if (octets.length < fin) return undefined;
  let valeur = 0;
  for (let i = fin - 1; i >= debut; i--) valeur = valeur * 256 + octets[i];
  const bits = 8 * (fin - debut);
  return signe && valeur >= 2 ** (bits - 1) ? valeur - 2 ** bits : valeur;
}

// Both headers from a file's first bytes (ENTETES at most): the file
// header's bytes as the program reads them (octetsDuFichier), a short file
// counted as zero-filled, its fields, and what the picture's header says, or
// that it cannot be read.
export function lireEntete(octets) {
  const entete = new Uint8Array(ENTETE_FICHIER);
  entete.set(octets.subarray(0, ENTETE_FICHIER));
  const [, taille, , debut] = CHAMPS_FICHIER.map((c) => champ(entete, c));
  const dib = champ(octets, CHAMPS_OS2[0]) ?? null;
  const champs = dib === 12 ? CHAMPS_OS2 : dib >= 40 ? CHAMPS_WINDOWS : [];
  const image = { compression: 0, ...Object.fromEntries(champs.map((c) => [c.champ, champ(octets, c)])) }; // OS/2's has no compression
  const lisible = champs.length > 0 && champs.every((c) => image[c.champ] !== undefined) && image.largeur > 0 &&
    image.hauteur !== 0 && [1, 2, 4, 8, 16, 24, 32].includes(image.bits);
  return { octetsDuFichier: entete, taille, debut, signature: String.fromCharCode(...entete.subarray(0, 2)),
    image: lisible ? image : { dib, illisible: true } };
}

// Where the rows of an uncompressed picture lie, its pixels at `debut`: each
// row is padded to a multiple of 4 bytes, and the rows go from the bottom up
// unless the height is negative.
export function lignes({ largeur, hauteur, bits }, debut) {
  const pixels = Math.ceil((largeur * bits) / 8);
  const tailleLigne = Math.ceil((largeur * bits) / 32) * 4;
  const nombre = Math.abs(hauteur);
  return {
    pixels, // the bytes of a row's pixels
    remplissage: tailleLigne - pixels,
    tailleLigne, // a stored row, padding included
    nombre,
    fin: debut + tailleLigne * nombre,
    // Where row y starts, y = 0 being the top row as the picture is seen.
    ligne: (y) => debut + (hauteur > 0 ? nombre - 1 - y : y) * tailleLigne,
  };
}

// ---- Every byte of the headers, for the page's view of all the bytes
// (carte.js): each field of the picture's header with its meaning, the
// masks, the colour table, and the depths whose pixels lie uncompressed.

// The first bytes of a file that hold every value that the view of its
// bytes needs: both headers and masks that follow a 40-byte header.
export const STRUCTURE = 70;

// Windows' header past the six fields above: 40 bytes in all, then the
// masks inside a larger one (52, 56), a colour space (108) and a profile (124).
const CHAMPS_WINDOWS_SUITE = [
  { champ: "tailleImage", debut: 34, fin: 38 },
  { champ: "resolutionX", debut: 38, fin: 42, signe: true },
  { champ: "resolutionY", debut: 42, fin: 46, signe: true },
  { champ: "couleurs", debut: 46, fin: 50 }, // entries of the colour table, 0 for all
  { champ: "importantes", debut: 50, fin: 54 },
  { champ: "masqueRouge", debut: 54, fin: 58, masque: true },
  { champ: "masqueVert", debut: 58, fin: 62, masque: true },
  { champ: "masqueBleu", debut: 62, fin: 66, masque: true },
  { champ: "masqueAlpha", debut: 66, fin: 70, masque: true },
  { champ: "espace", debut: 70, fin: 74 },
  { champ: "extremites", debut: 74, fin: 110 },
  { champ: "gammaRouge", debut: 110, fin: 114 },
  { champ: "gammaVert", debut: 114, fin: 118 },
  { champ: "gammaBleu", debut: 118, fin: 122 },
  { champ: "intention", debut: 122, fin: 126 },
  { champ: "profil", debut: 126, fin: 130 },
  { champ: "tailleProfil", debut: 130, fin: 134 },
  { champ: "reserveImage", debut: 134, fin: 138 },
];
// The sizes of Windows' header whose fields past the 40th byte are those above.
const VERSIONS_WINDOWS = [40, 52, 56, 108, 124];
// Compression 3 and 6: masks, 3 or 4, after a 40-byte header or inside a larger one.
const MASQUES_PAR_COMPRESSION = { 3: 3, 6: 4 };

export const NOMS_DES_CHAMPS_IMAGE = {
  dib: "taille de l'en-tête de l'image",
  largeur: "largeur",
  hauteur: "hauteur",
  plans: "nombre de plans",
  bits: "bits par pixel",
  compression: "compression",
  tailleImage: "taille des pixels",
  resolutionX: "résolution horizontale (pixels par mètre)",
  resolutionY: "résolution verticale (pixels par mètre)",
  couleurs: "nombre de couleurs de la table",
  importantes: "nombre de couleurs importantes",
  masqueRouge: "masque du rouge",
  masqueVert: "masque du vert",
  masqueBleu: "masque du bleu",
  masqueAlpha: "masque de l'alpha",
  espace: "espace de couleurs",
  extremites: "extrémités de l'espace de couleurs",
  gammaRouge: "gamma du rouge",
  gammaVert: "gamma du vert",
  gammaBleu: "gamma du bleu",
  intention: "intention de rendu",
  profil: "position du profil de couleurs",
  tailleProfil: "taille du profil de couleurs",
  reserveImage: "réservé",
  suite: "suite de l'en-tête, que la page ne sait pas lire",
};
// The compression field's values.
export const COMPRESSIONS = ["aucune", "RLE 8\u00a0bits", "RLE 4\u00a0bits", "champs de bits", "JPEG", "PNG", "champs de bits avec alpha"];

// The fields of both headers and the masks, in their order, each with its
// `sorte` ("fichier", "image" or "masques"), from a file's first bytes
// (STRUCTURE at most). A header of a size that the page does not know keeps
// the fields that it shares with Windows' 40 bytes, and the rest as one.
export function champsDesEntetes(octets) {
  const fichier = CHAMPS_FICHIER.map((c) => ({ ...c, sorte: "fichier" }));
  const dib = champ(octets, CHAMPS_OS2[0]);
  if (dib === undefined || dib < 4) return [...fichier, { ...CHAMPS_OS2[0], sorte: "image" }];
  const fin = ENTETE_FICHIER + dib;
  if (dib === 12) return [...fichier, ...CHAMPS_OS2.map((c) => ({ ...c, sorte: "image" }))];
  const connue = VERSIONS_WINDOWS.includes(dib);
  const compression = champ(octets, CHAMPS_WINDOWS[5]);
  const masques = dib === 40 ? MASQUES_PAR_COMPRESSION[compression] ?? 0 : 0;
  const champs = [...CHAMPS_WINDOWS, ...CHAMPS_WINDOWS_SUITE].filter((c, i) =>
    c.fin <= fin && (connue || c.fin <= ENTETE_FICHIER + 40) || (c.masque && i - 11 < masques));
  const image = champs.map((c) => ({ ...c, sorte: c.masque && (compression in MASQUES_PAR_COMPRESSION) ? "masques" : "image" }));
  const bout = image.at(-1).fin;
  if (bout < fin && !masques) image.push({ champ: "suite", debut: bout, fin, sorte: "image" });
  return [...fichier, ...image];
}

// The masks' values: from the header where compression 3 or 6 gives them,
// otherwise what each depth means (16 bits: 5 each for red, green, blue).
export function masquesDe(octets, bits) {
  const compression = champ(octets, CHAMPS_WINDOWS[5]);
  const dib = champ(octets, CHAMPS_OS2[0]);
  if (dib !== 12 && compression in MASQUES_PAR_COMPRESSION) {
    const [rouge, vert, bleu, alpha] = CHAMPS_WINDOWS_SUITE.slice(5, 9).map((c) => champ(octets, c) ?? 0);
    const avecAlpha = compression === 6 || dib >= 56;
    return { rouge, vert, bleu, alpha: avecAlpha ? alpha : 0 };
  }
  if (bits === 16) return { rouge: 0x7c00, vert: 0x03e0, bleu: 0x001f, alpha: 0 };
  return { rouge: 0xff0000, vert: 0x00ff00, bleu: 0x0000ff, alpha: 0 };
}

// Where the colour table lies, after the header and its masks: entries of
// 4 bytes (blue, green, red, 0), 3 in OS/2's; 2^bits of them up to 8 bits a
// pixel, unless the header says fewer, and as many as it says above that.
// It stops where the pixels start, if they start after it. Null where the
// header cannot say.
export function tableDesCouleurs(octets, image, debutImage) {
  const champs = champsDesEntetes(octets);
  if (image.illisible) return null;
  const debut = champs.at(-1).fin;
  const os2 = image.dib === 12;
  const entree = os2 ? 3 : 4;
  const dites = os2 ? 0 : champ(octets, CHAMPS_WINDOWS_SUITE[3]) ?? 0;
  const nombre = image.bits <= 8 ? (dites > 0 ? Math.min(dites, 2 ** image.bits) : 2 ** image.bits) : dites;
  let fin = debut + nombre * entree;
  if (debutImage >= debut) fin = Math.min(fin, debutImage);
  return fin > debut ? { debut, fin, entree } : null;
}

// Whether the pixels of the picture lie one after the other in its rows, as
// lignes() says: no compression, or masks for 16 and 32 bits.
export const sansCompression = ({ bits, compression }) =>
  compression === 0 || (compression in MASQUES_PAR_COMPRESSION && (bits === 16 || bits === 32));
