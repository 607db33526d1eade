// Which pictures the page hands to the browser's own decoder: only the BMPs
// that Windows itself writes, which every engine decodes. A decoder may die
// on a rare variant and take the tab with it (WebKitGTK 2.50 does on OS/2's
// 64-byte header with compression 4), so any other gets no preview, and a
// sentence that says why. docs/page.md gives the sweep this list follows.
import { COMPRESSIONS, ENTETES, lireEntete } from "./bmp.js";

// The sizes of Windows' picture headers: its core one, and its versions 1,
// 4 and 5. Not OS/2's 16 and 64 bytes, nor Adobe's 52 and 56.
const ENTETES_DE_WINDOWS = [12, 40, 108, 124];
// The depths that each compression takes: none, RLE 8 and 4 bits, masks.
// A 12-byte header has no compression and takes 1, 4, 8 and 24 bits only.
const PROFONDEURS_DE_WINDOWS = { 0: [1, 4, 8, 16, 24, 32], 1: [8], 2: [4], 3: [16, 32] };
const PROFONDEURS_DU_PLUS_PETIT = [1, 4, 8, 24];

// The file's first bytes (ENTETES at least, where it has them) are enough.
export const OCTETS_POUR_DECIDER = ENTETES;

const SANS_APERCU = "Pas d'aperçu de ce fichier\u00a0: ";
const POURQUOI = " La page ne confie au navigateur que les BMP tels que Windows les écrit, que tous les navigateurs " +
  "affichent\u00a0: le décodeur d'un navigateur peut s'arrêter net sur une autre variante, et la page avec lui.";

// Null where the browser may decode the file whose first bytes are
// `octets`; otherwise the sentence that says why there is no preview.
export function sansApercu(octets) {
  const raison = pourquoiPas(octets);
  return raison && SANS_APERCU + raison + POURQUOI;
}

function pourquoiPas(octets) {
  const { signature, image } = lireEntete(octets);
  if (signature !== "BM") return "il ne commence pas par «\u00a0BM\u00a0».";
  const { dib, bits, compression } = image;
  if (dib !== null && !ENTETES_DE_WINDOWS.includes(dib))
    return `son en-tête d'image a ${dib}\u00a0octets, non 12, 40, 108 ou 124.`;
  if (image.illisible) {
    return "la page ne sait pas lire son en-tête d'image, incomplet, ou dont la largeur, la hauteur ou " +
      "les bits par pixel sortent de ce qu'une image peut avoir.";
  }
  if (dib === 12 && !PROFONDEURS_DU_PLUS_PETIT.includes(bits))
    return `il a ${bits}\u00a0bits par pixel avec un en-tête d'image de 12\u00a0octets.`;
  if (!(PROFONDEURS_DE_WINDOWS[compression] ?? []).includes(bits)) {
    const nom = COMPRESSIONS[compression];
    const comment = compression === 0 ? "sans compression" :
      `avec la compression ${compression}${nom ? ` (${nom})` : ", qui n'existe pas"}`;
    return `il a ${bits}\u00a0bits par pixel ${comment}.`;
  }
  return null;
}
