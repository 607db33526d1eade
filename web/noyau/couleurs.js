// What the program's groups of three make of a 24-bit picture's colours:
// which colour each row keeps, and whether the copy comes out yellow or
// striped. The groups run on across the padding that ends each row, so a
// row keeps the colour whose byte falls first in a group.
import { lignes } from "./bmp.js";
import { ligneDuFichier } from "./carte.js";

// The colour that a 24-bit row keeps, by the place in a group where its
// first byte falls: on the first, its blue (blue, green, red: the other two
// are set); on the second, its red; on the third, its green.
export const GARDEES = ["bleu", "rouge", "vert"];

// "jaune" where every row of a 24-bit uncompressed picture starts a group
// (a stored row of a multiple of 3 bytes, or a single row), "rayee" where
// they shift from row to row; null for any other picture, whose bytes are
// not blue-green-red pixels. `image`: the picture's header, as lireEntete()
// reads it.
export function aspectDeLaCopie(image) {
  if (image.illisible || image.bits !== 24 || image.compression !== 0) return null;
  const { tailleLigne, nombre } = lignes(image, 0);
  return tailleLigne % 3 === 0 || nombre === 1 ? "jaune" : "rayee";
}

// The rows, as seen from 0 at the top, that keep their blue in the copy,
// in that order: those whose first byte starts a group. Null where the
// copy is no 24-bit picture (aspectDeLaCopie). `carte`: carteDesOctets()'s.
export function lignesQuiGardentLeBleu(carte) {
  if (aspectDeLaCopie(carte.image) === null) return null;
  const lignes = [];
  for (let f = 0; f < carte.rangs.nombre; f++) {
    const r = ligneDuFichier(carte, f);
    if (r.place === 0) lignes.push(r.ligne);
  }
  return lignes.sort((a, b) => a - b);
}
