// What each byte of a file is, and which bytes each pixel is, under Node:
// the page's own map of the bytes (web/noyau/carte.js, on web/noyau/bmp.js),
// against answers worked out by hand from each fixture's layout: offsets,
// rows as seen (0 at the top), columns, colours, and the program's groups of
// three from the pixel offset.
//
//   node tests/page/octets_test.mjs
//
// One line per case, a failure naming each answer that differs, then
// "N passed, N failed"; exit status 1 on a failure.
import { CASES, bmp24, bmpOfDepth as picture } from "./fixtures.mjs";
import { STRUCTURE, champsDesEntetes } from "../../web/noyau/bmp.js";
import { carteDesOctets, indiceDuPixel, ligneDuFichier, octetsDuPixel, quoiOctet, sortesPresentes } from "../../web/noyau/carte.js";
import { tally } from "./textes.mjs";

const fixture = (file) => CASES.find((c) => c.file === file).bytes;

const topDown = (() => {
  const b = bmp24(2, 2);
  b.writeInt32LE(-2, 22);
  return b;
})();
const withTail = (() => {
  const b = Buffer.concat([bmp24(5, 3), Buffer.alloc(8, 0x22)]);
  b.writeUInt32LE(110, 2);
  return b;
})();

// Each case: its bytes, the copy's size (the declared size, as the program
// writes it), and the answers: [offset, what it is] with what it is as
// say() writes it, [x, y, the pixel's bytes], [row in the file, as
// rows() writes it], and the kinds of the legend.
const cases = [
  {
    name: "4x1 24-bit picture", bytes: bmp24(4, 1), copy: 66,
    bytesAre: [
      [10, "fichier debut 1/4"],
      [30, "image compression 1/4"],
      [54, "pixels ligne 0 colonne 0 bleu 1/3 [54-57), groupe 1 (54) 1/3"],
      [58, "pixels ligne 0 colonne 1 vert 2/3 [57-60), groupe 2 (57) 2/3"],
      [65, "pixels ligne 0 colonne 3 rouge 3/3 [63-66), groupe 4 (63) 3/3"],
    ],
    pixels: [[3, 0, "63-66"], [4, 0, "none"], [0, 1, "none"]],
    rows: [[0, "ligne 0 at 54, pixels 54-66, padding 66-66, first byte 1/3"]],
    kinds: "fichier image pixels",
  },
  {
    name: "1x3 24-bit picture", bytes: bmp24(1, 3), copy: 66,
    bytesAre: [
      [54, "pixels ligne 2 colonne 0 bleu 1/3 [54-57), groupe 1 (54) 1/3"],
      [57, "remplissage ligne 2 1/1, groupe 2 (57) 1/3"],
      [58, "pixels ligne 1 colonne 0 bleu 1/3 [58-61), groupe 2 (57) 2/3"],
      [62, "pixels ligne 0 colonne 0 bleu 1/3 [62-65), groupe 3 (60) 3/3"],
      [65, "remplissage ligne 0 1/1, groupe 4 (63) 3/3"],
    ],
    pixels: [[0, 0, "62-65"], [0, 2, "54-57"]],
    rows: [[1, "ligne 1 at 58, pixels 58-61, padding 61-62, first byte 2/3"]],
    kinds: "fichier image pixels remplissage",
  },
  {
    name: "5x3 picture, striped", bytes: fixture("cinq.BMP"), copy: 102,
    bytesAre: [
      [69, "remplissage ligne 2 1/1, groupe 6 (69) 1/3"],
      [76, "pixels ligne 1 colonne 2 bleu 1/3 [76-79), groupe 8 (75) 2/3"],
      [78, "pixels ligne 1 colonne 2 rouge 3/3 [76-79), groupe 9 (78) 1/3"],
      [101, "remplissage ligne 0 1/1, groupe 16 (99) 3/3"],
    ],
    pixels: [[2, 1, "76-79"], [4, 0, "98-101"]],
    rows: [
      [0, "ligne 2 at 54, pixels 54-69, padding 69-70, first byte 1/3"],
      [1, "ligne 1 at 70, pixels 70-85, padding 85-86, first byte 2/3"],
      [2, "ligne 0 at 86, pixels 86-101, padding 101-102, first byte 3/3"],
    ],
    kinds: "fichier image pixels remplissage",
  },
  {
    name: "7x3 picture, yellow, 3 bytes of padding", bytes: fixture("sept.bmp"), copy: 126,
    bytesAre: [
      [75, "remplissage ligne 2 1/3, groupe 8 (75) 1/3"],
      [77, "remplissage ligne 2 3/3, groupe 8 (75) 3/3"],
      [78, "pixels ligne 1 colonne 0 bleu 1/3 [78-81), groupe 9 (78) 1/3"],
    ],
    pixels: [[6, 0, "120-123"]],
    rows: [[1, "ligne 1 at 78, pixels 78-99, padding 99-102, first byte 1/3"]],
    kinds: "fichier image pixels remplissage",
  },
  {
    name: "2x2 picture stored top down", bytes: topDown, copy: 70,
    bytesAre: [
      [54, "pixels ligne 0 colonne 0 bleu 1/3 [54-57), groupe 1 (54) 1/3"],
      [60, "remplissage ligne 0 1/2, groupe 3 (60) 1/3"],
      [62, "pixels ligne 1 colonne 0 bleu 1/3 [62-65), groupe 3 (60) 3/3"],
    ],
    pixels: [[1, 1, "65-68"], [0, 0, "54-57"]],
    rows: [[1, "ligne 1 at 62, pixels 62-68, padding 68-70, first byte 3/3"]],
    kinds: "fichier image pixels remplissage",
  },
  {
    name: "OS/2 header", bytes: fixture("os2.bmp"), copy: 50,
    bytesAre: [
      [19, "image largeur 2/2"],
      [24, "image bits 1/2"],
      [26, "pixels ligne 1 colonne 0 bleu 1/3 [26-29), groupe 1 (26) 1/3"],
      [35, "remplissage ligne 1 1/3, groupe 4 (35) 1/3"],
      [40, "pixels ligne 0 colonne 0 rouge 3/3 [38-41), groupe 5 (38) 3/3"],
    ],
    pixels: [[2, 0, "44-47"]],
    rows: [[0, "ligne 1 at 26, pixels 26-35, padding 35-38, first byte 1/3"]],
    kinds: "fichier image pixels remplissage",
  },
  {
    name: "8-bit picture, a colour table of 4 entries, 2 bytes before the pixels",
    bytes: picture({ width: 3, height: 2, bits: 8, colours: 4, gap: 2 }), copy: 80,
    bytesAre: [
      [46, "image couleurs 1/4"],
      [55, "couleurs entrée 0 2/4"],
      [69, "couleurs entrée 3 4/4"],
      [70, "ecart"],
      [72, "pixels ligne 1 colonne 0 indice 1/1 [72-73), groupe 1 (72) 1/3"],
      [75, "remplissage ligne 1 1/1, groupe 2 (75) 1/3"],
      [78, "pixels ligne 0 colonne 2 indice 1/1 [78-79), groupe 3 (78) 1/3"],
    ],
    pixels: [[2, 0, "78-79"]],
    rows: [[1, "ligne 0 at 76, pixels 76-79, padding 79-80, first byte 2/3"]],
    kinds: "fichier image couleurs ecart pixels remplissage",
  },
  {
    name: "4-bit picture, two pixels a byte", bytes: picture({ width: 3, height: 1, bits: 4, colours: 2 }), copy: 66,
    bytesAre: [
      [62, "pixels ligne 0 colonne 0-1 indice 1/1 [62-63), groupe 1 (62) 1/3"],
      [63, "pixels ligne 0 colonne 2 indice 1/1 [63-64), groupe 1 (62) 2/3"],
      [64, "remplissage ligne 0 1/2, groupe 1 (62) 3/3"],
    ],
    pixels: [[1, 0, "62-63 bits 3-0"], [2, 0, "63-64 bits 7-4"]],
    rows: [[0, "ligne 0 at 62, pixels 62-64, padding 64-66, first byte 1/3"]],
    kinds: "fichier image couleurs pixels remplissage",
  },
  {
    name: "1-bit picture, eight pixels a byte", bytes: picture({ width: 10, height: 1, bits: 1, colours: 2 }), copy: 66,
    bytesAre: [
      [54, "couleurs entrée 0 1/4"],
      [62, "pixels ligne 0 colonne 0-7 indice 1/1 [62-63), groupe 1 (62) 1/3"],
      [63, "pixels ligne 0 colonne 8-9 indice 1/1 [63-64), groupe 1 (62) 2/3"],
    ],
    pixels: [[9, 0, "63-64 bits 6-6"], [0, 0, "62-63 bits 7-7"]],
    rows: [],
    kinds: "fichier image couleurs pixels remplissage",
  },
  {
    name: "32-bit picture with bit-field masks",
    bytes: picture({ width: 2, height: 2, bits: 32, compression: 3, masks: [0xff0000, 0xff00, 0xff] }), copy: 82,
    bytesAre: [
      [57, "masques masqueRouge 4/4"],
      [62, "masques masqueBleu 1/4"],
      [66, "pixels ligne 1 colonne 0 bleu 1/4 [66-70), groupe 1 (66) 1/3"],
      [68, "pixels ligne 1 colonne 0 rouge 3/4 [66-70), groupe 1 (66) 3/3"],
      [69, "pixels ligne 1 colonne 0 - 4/4 [66-70), groupe 2 (69) 1/3"],
      [81, "pixels ligne 0 colonne 1 - 4/4 [78-82), groupe 6 (81) 1/3"],
    ],
    pixels: [[1, 0, "78-82"]],
    rows: [[1, "ligne 0 at 74, pixels 74-82, padding 82-82, first byte 3/3"]],
    kinds: "fichier image masques pixels",
  },
  {
    name: "16-bit picture with 5-6-5 masks",
    bytes: picture({ width: 2, height: 1, bits: 16, compression: 3, masks: [0xf800, 0x07e0, 0x001f] }), copy: 70,
    bytesAre: [
      [66, "pixels ligne 0 colonne 0 bleu+vert 1/2 [66-68), groupe 1 (66) 1/3"],
      [67, "pixels ligne 0 colonne 0 vert+rouge 2/2 [66-68), groupe 1 (66) 2/3"],
      [68, "pixels ligne 0 colonne 1 bleu+vert 1/2 [68-70), groupe 1 (66) 3/3"],
    ],
    pixels: [[1, 0, "68-70"]],
    rows: [],
    kinds: "fichier image masques pixels",
  },
  {
    name: "file shorter than it declares, its last rows cut", bytes: fixture("cinq.BMP").subarray(0, 80), copy: 102,
    bytesAre: [
      [79, "pixels ligne 1 colonne 3 bleu 1/3 [79-82), groupe 9 (78) 2/3"],
      [80, "zeros ligne 1 colonne 3 vert 2/3 [79-82), groupe 9 (78) 3/3"],
      [101, "zeros ligne 0 1/1, groupe 16 (99) 3/3"],
    ],
    pixels: [[3, 1, "79-82"]],
    rows: [],
    kinds: "fichier image pixels remplissage zeros",
  },
  {
    name: "file shorter than it declares, after its last row", bytes: fixture("court.bmp"), copy: 202,
    bytesAre: [[150, "zeros, groupe 33 (150) 1/3"], [201, "zeros, groupe 50 (201) 1/3"]],
    pixels: [],
    rows: [],
    kinds: "fichier image pixels remplissage zeros",
  },
  {
    name: "file with bytes after its last row", bytes: withTail, copy: 110,
    bytesAre: [[102, "apres, groupe 17 (102) 1/3"], [109, "apres, groupe 19 (108) 2/3"]],
    pixels: [],
    rows: [],
    kinds: "fichier image pixels remplissage apres",
  },
  {
    name: "file longer than it declares", bytes: fixture("long.bmp"), copy: 102,
    bytesAre: [[101, "remplissage ligne 0 1/1, groupe 16 (99) 3/3"], [102, "hors"], [151, "hors"]],
    pixels: [],
    rows: [],
    kinds: "fichier image pixels remplissage hors",
  },
  {
    name: "pixel offset inside the file header", bytes: fixture("debut-6.bmp"), copy: 102,
    bytesAre: [
      [6, "fichier reserve 1/4, groupe 1 (6) 1/3"],
      [10, "fichier debut 1/4, groupe 2 (9) 2/3"],
      [14, "image dib 1/4, groupe 3 (12) 3/3"],
      [54, "apres, groupe 17 (54) 1/3"],
    ],
    pixels: [[0, 0, "38-41"]],
    rows: [[0, "ligne 2 at 6, pixels 6-21, padding 21-22, first byte 1/3"]],
    kinds: "fichier image apres",
  },
  {
    name: "8-bit RLE picture", bytes: fixture("rle8.bmp"), copy: 78,
    bytesAre: [[53, "image importantes 4/4"], [60, "donnees, groupe 3 (60) 1/3"]],
    pixels: [[0, 0, "none"]],
    rows: [],
    kinds: "fichier image donnees",
  },
  {
    name: "3-byte file declaring 1 byte", bytes: fixture("trois.bmp"), copy: 1,
    bytesAre: [[0, "fichier signature 1/2, groupe 1 (0) 1/3"], [2, "hors taille 1/4"]],
    pixels: [[0, 0, "none"]],
    rows: [],
    kinds: "fichier hors",
  },
  {
    name: "declared size of 0: no copy", bytes: fixture("taille-0.bmp"), copy: 0,
    bytesAre: [[0, "hors signature 1/2"], [60, "hors ligne 2 colonne 2 bleu 1/3 [60-63)"]],
    pixels: [],
    rows: [[0, "ligne 2 at 54, pixels 54-69, padding 69-70, not reached"]],
    kinds: "hors",
  },
];

// What a byte is, in one line.
function say(q) {
  const parts = [q.sorte];
  if (q.champ) parts.push(`${q.champ.champ} ${q.place + 1}/${q.champ.fin - q.champ.debut}`);
  if (q.entree) parts.push(`entrée ${q.entree.numero} ${q.place + 1}/${q.entree.fin - q.entree.debut}`);
  if (q.pixel) {
    const p = q.pixel;
    const colour = p.index ? "indice" : p.composantes.join("+") || "-";
    parts.push(`ligne ${p.ligne} colonne ${p.colonne}${p.derniere !== p.colonne ? `-${p.derniere}` : ""} ${colour} ` +
      `${p.place + 1}/${p.taille} [${p.debut}-${p.fin})`);
  }
  if (q.remplissage) parts.push(`ligne ${q.remplissage.ligne} ${q.place + 1}/${q.remplissage.fin - q.remplissage.debut}`);
  const g = q.groupe;
  return parts.join(" ") + (g ? `, groupe ${g.numero} (${g.debut}) ${g.place + 1}/3` : "");
}
const pixelSaid = (p) => (p ? `${p.debut}-${p.fin}${p.bits ? ` bits ${p.bits.join("-")}` : ""}` : "none");
const rowSaid = (r) => `ligne ${r.ligne} at ${r.debut}, pixels ${r.pixels.join("-")}, padding ${r.remplissage.join("-")}, ` +
  (r.place === null ? "not reached" : `first byte ${r.place + 1}/3`);

const { report, end } = tally();
for (const c of cases) {
  const why = [];
  try {
    const bytes = new Uint8Array(c.bytes);
    const map = carteDesOctets(bytes.subarray(0, STRUCTURE), bytes.length, c.copy);
    for (const [at, want] of c.bytesAre) {
      const got = say(quoiOctet(map, at));
      if (got !== want) why.push(`byte ${at} is "${got}", want "${want}"`);
    }
    for (const [x, y, want] of c.pixels) {
      const got = pixelSaid(octetsDuPixel(map, x, y));
      if (got !== want) why.push(`pixel (${x}, ${y}) is ${got}, want ${want}`);
    }
    for (const [row, want] of c.rows) {
      const got = rowSaid(ligneDuFichier(map, row));
      if (got !== want) why.push(`row ${row} of the file is "${got}", want "${want}"`);
    }
    const kinds = sortesPresentes(map).join(" ");
    if (kinds !== c.kinds) why.push(`kinds "${kinds}", want "${c.kinds}"`);
  } catch (e) {
    why.push(e.stack);
  }
  report(c.name, why.length ? `\n  ${why.join("\n  ")}` : "");
}

// The index that a pixel takes from its byte, the first pixel in the
// highest bits: 0x24 holds 2 then 4 in 4 bits; 0xA0 holds 1, 0, 1, 0... in
// 1 bit; in 8 bits the byte is the index.
{
  const cases_ = [
    [{ width: 3, height: 1, bits: 4, colours: 2 }, [[0, 0x24, 2], [1, 0x24, 4], [2, 0xf1, 15]]],
    [{ width: 10, height: 1, bits: 1, colours: 2 }, [[0, 0xa0, 1], [1, 0xa0, 0], [2, 0xa0, 1], [9, 0x40, 1]]],
    [{ width: 3, height: 2, bits: 8, colours: 4 }, [[1, 0x7e, 126]]],
  ];
  const bad = [];
  for (const [layout, wants] of cases_) {
    const bytes = new Uint8Array(picture(layout));
    const map = carteDesOctets(bytes.subarray(0, STRUCTURE), bytes.length, bytes.length);
    for (const [x, byte, want] of wants) {
      const got = indiceDuPixel(map, octetsDuPixel(map, x, 0), byte);
      if (got !== want) bad.push(`${layout.bits} bits, pixel ${x} of 0x${byte.toString(16)}: ${got}, want ${want}`);
    }
  }
  report("the index of a pixel", bad.length ? `\n  ${bad.join("\n  ")}` : "");
}

// Every field of a full Windows header (124 bytes) and a 40-byte one with
// masks, by where they lie: none overlaps the next, and none is left out.
{
  const fields = (dib, compression) => {
    const b = Buffer.alloc(200);
    b.writeUInt32LE(dib, 14);
    b.writeUInt32LE(compression, 30);
    return champsDesEntetes(new Uint8Array(b).subarray(0, STRUCTURE)).map((f) => `${f.debut}-${f.fin}`).join(" ");
  };
  const want = {
    "124, no compression": "0-2 2-6 6-10 10-14 14-18 18-22 22-26 26-28 28-30 30-34 34-38 38-42 42-46 46-50 50-54 54-58 58-62 " +
      "62-66 66-70 70-74 74-110 110-114 114-118 118-122 122-126 126-130 130-134 134-138",
    "40, masks with alpha": "0-2 2-6 6-10 10-14 14-18 18-22 22-26 26-28 28-30 30-34 34-38 38-42 42-46 46-50 50-54 54-58 58-62 62-66 66-70",
    "64, of a kind unknown": "0-2 2-6 6-10 10-14 14-18 18-22 22-26 26-28 28-30 30-34 34-38 38-42 42-46 46-50 50-54 54-78",
  };
  const got = { "124, no compression": fields(124, 0), "40, masks with alpha": fields(40, 6), "64, of a kind unknown": fields(64, 0) };
  const bad = Object.keys(want).filter((k) => got[k] !== want[k]).map((k) => `${k}: ${got[k]}`);
  report("the fields of the headers", bad.length ? `\n  ${bad.join("\n  ")}` : "");
}

end();
