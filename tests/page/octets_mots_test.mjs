// What the section "Tous les octets" says, word for word, under Node and
// with no browser: the page's own words (web/octets/description_des_octets.js) on a few bytes,
// pixels and rows of each fixture, the copy being the native program's,
// against the text in tests/page/octets/, one file per fixture; then what
// "Aller à l'octet" makes of what is typed, against answers written here.
//
//   node tests/page/octets_mots_test.mjs NATIVE_PROGRAM
//
// One line per case, a failure naming the first line that differs, then
// "N passed, N failed"; exit status 1 on a failure.
import path from "node:path";
import { fileURLToPath } from "node:url";
import { CASES, bmpOfDepth } from "./fixtures.mjs";
import { differs, tally, typography } from "./textes.mjs";
import { runNative } from "./section.mjs";
import { STRUCTURE } from "../../web/noyau/bmp.js";
import { enTexte } from "../../web/noyau/description.js";
import { versLesOctets } from "../../web/noyau/rendu.js";
import { entreeDeLIndice, indiceDuPixel, octetsDuPixel, quoiOctet, carteDesOctets } from "../../web/noyau/carte.js";
import { annonceOctet, lesLignes, lirePosition, octetChoisi, pixelChoisi, plageChoisie, sansCopie } from "../../web/octets/description_des_octets.js";

const native = process.argv[2] && path.resolve(process.argv[2]);
if (!native) {
  console.error("usage: node octets_mots_test.mjs NATIVE_PROGRAM");
  process.exit(2);
}
const expected = path.join(path.dirname(fileURLToPath(import.meta.url)), "octets");
const fixture = (file) => CASES.find((c) => c.file === file);

// An 8-bit picture whose first pixel is entry 2 of its table of 4 colours.
function eightBits() {
  const b = bmpOfDepth({ width: 3, height: 2, bits: 8, colours: 4, gap: 2 });
  b[72] = 2;
  return b;
}

// Each case: its fixture, and what to say of it: ["annonce", offset, half],
// ["octet", offset], ["pixel", x, y], ["octets", debut, fin], ["lignes",
// row chosen or null]; `kept` false where the browser refused the copy.
const cases = [
  { file: "cinq", c: fixture("cinq.BMP"), say: [["annonce", 10, "avant"], ["annonce", 76, "avant"], ["annonce", 76, "apres"],
    ["octet", 10], ["octet", 69], ["octet", 76], ["pixel", 2, 1], ["octets", 2, 6], ["octets", 54, 57], ["octets", 70, 86],
    ["lignes", null]] },
  { file: "sept", c: fixture("sept.bmp"), say: [["octet", 76], ["lignes", 0]] },
  { file: "court", c: fixture("court.bmp"), say: [["annonce", 150, "avant"], ["annonce", 150, "apres"], ["octet", 150]] },
  { file: "long", c: fixture("long.bmp"), say: [["annonce", 120, "avant"], ["annonce", 120, "apres"], ["octet", 120]] },
  { file: "debut-6", c: fixture("debut-6.bmp"), say: [["octet", 10], ["pixel", 0, 0], ["lignes", null]] },
  { file: "os2", c: fixture("os2.bmp"), say: [["octet", 19], ["octet", 35]] },
  { file: "trois", c: fixture("trois.bmp"), say: [["annonce", 2, "avant"], ["octet", 2], ["lignes", null]] },
  { file: "rle8", c: fixture("rle8.bmp"), say: [["octet", 60], ["pixel", 0, 0], ["lignes", null]] },
  { file: "huit-bits", c: { file: "huit-bits.bmp", bytes: eightBits() },
    say: [["octet", 55], ["octet", 70], ["octet", 72], ["octet", 76], ["pixel", 2, 0], ["pixel", 0, 1], ["lignes", null]] },
  { file: "quatre-bits", c: { file: "quatre-bits.bmp", bytes: bmpOfDepth({ width: 3, height: 1, bits: 4, colours: 2 }) },
    say: [["octet", 62], ["pixel", 1, 0], ["lignes", null]] },
  { file: "trente-deux-bits", c: { file: "champs-32.bmp",
    bytes: bmpOfDepth({ width: 2, height: 2, bits: 32, compression: 3, masks: [0xff0000, 0xff00, 0xff] }) },
  say: [["octet", 57], ["octet", 69], ["pixel", 1, 0], ["lignes", null]] },
  { file: "cinq.refusee", c: fixture("cinq.BMP"), kept: false, say: [["annonce", 76, "avant"], ["octet", 76], ["pixel", 2, 1]] },
  // Before the run, with the exercises open: a byte of the file alone, and nothing of what the program will do.
  { file: "cinq.avant", c: fixture("cinq.BMP"), ran: false, say: [["octet", 10], ["octet", 55]] },
];

// What the page holds of a byte: its value in the file and in the copy,
// each null where that side has none, the copy's undefined without one.
const value = (bytes, o) => (o < bytes.length ? bytes[o] : null);
function facts(c, copy, kept, ran) {
  const bytes = new Uint8Array(c.bytes);
  const shown = kept && copy.length > 0;
  const map = carteDesOctets(bytes.subarray(0, STRUCTURE), bytes.length, copy.length,
    shown ? Math.max(bytes.length, copy.length) : bytes.length);
  const at = (o) => ({ avant: value(bytes, o), apres: shown ? value(copy, o) : undefined });
  return { bytes, map, at, shown, ran };
}

function said(f, [what, ...a]) {
  const { map, at, bytes, shown, ran } = f;
  const blocks = (b) => enTexte(b).trimEnd();
  const q = (o) => quoiOctet(map, o);
  if (what === "annonce") return annonceOctet(q(a[0]), { ...at(a[0]), copie: shown, moitie: a[1] });
  const field = (x) => x.champ && bytes.subarray(x.champ.debut, x.champ.fin);
  const range = (d, e) => {
    const v = [...Array(e - d).keys()].map((k) => at(d + k));
    return { avant: v.map((x) => x.avant ?? undefined), apres: shown ? v.map((x) => x.apres ?? undefined) : null };
  };
  // An index's entry in the table, and its bytes in the file.
  const entry = (index) => {
    const e = entreeDeLIndice(map, index);
    return { index, ...e, octets: e && bytes.subarray(e.debut, e.fin) };
  };
  if (what === "octet") {
    const x = q(a[0]);
    const v = { ...at(a[0]), copie: shown, champ: field(x), executee: ran };
    if (x.pixel?.index && map.image.bits === 8) v.entree = entry(v.avant ?? 0);
    return blocks(octetChoisi(map, x, v));
  }
  if (what === "pixel") {
    const p = octetsDuPixel(map, a[0], a[1]);
    const v = p ? range(p.debut, p.fin) : { avant: [], apres: null };
    const index = p && indiceDuPixel(map, p, v.avant[0] ?? 0);
    if (index !== null && index !== undefined) v.entree = entry(index);
    return blocks(pixelChoisi(map, a[0], a[1], v));
  }
  if (what === "octets") return blocks(plageChoisie(map, a[0], a[1], { ...range(a[0], a[1]), champ: field(q(a[0])) }));
  return blocks(lesLignes(map, a[0]));
}

const { report, end } = tally();

for (const k of cases) {
  try {
    const ran = k.ran ?? true;
    const copy = ran ? new Uint8Array(runNative(native, k.c, { keep: true }).copy.bytes) : new Uint8Array(0);
    const f = facts(k.c, copy, k.kept ?? true, ran);
    const text = k.say.map((s) => `## ${s.filter((x) => x !== null).join(" ")}\n${said(f, s)}\n`).join("\n");
    const bad = typography(text);
    report(k.file, bad ? `a plain space where French wants a no-break one: "${bad}"` : differs(text, path.join(expected, `${k.file}.txt`)));
  } catch (e) {
    report(k.file, e.stack);
  }
}

// Why the grid shows the file alone, or nothing.
{
  const why = (file, kept = true) => {
    const c = fixture(file);
    const out = runNative(native, c);
    return sansCopie({ texte: out.stdout, tailleFichier: c.bytes.length, tailleCopie: out.copy.size, gardee: kept });
  };
  const want = {
    "vide.bmp": "Le fichier est vide (0\u00a0octet)\u00a0: il n'y a aucun octet à montrer.",
    "taille-0.bmp": "L'en-tête déclare une taille de 0\u00a0: le programme a écrit une copie vide, et la grille ne montre que les octets du fichier.",
    "taille-2g.bmp": "Le programme a écrit «\u00a0erreur\u00a0» et une copie vide\u00a0: la grille ne montre que les octets du fichier.",
    "cinq.BMP": null,
  };
  const bad = Object.entries(want).filter(([file, w]) => why(file) !== w).map(([file]) => `${file}: ${JSON.stringify(why(file))}`);
  if (why("cinq.BMP", false) !== "Le navigateur n'a pas gardé la copie\u00a0: la grille ne montre que les octets du fichier.")
    bad.push(`a refused copy: ${why("cinq.BMP", false)}`);
  report("why the grid shows no copy", bad.join("; "));
}

// The names of the buttons of the tables' rows that stand for bytes.
{
  const want = [["1", [54, 57], "1\u00a0: voir les octets 54–56 dans «\u00a0Tous les octets\u00a0»"],
    ["76", [76, 77], "76\u00a0: voir l'octet 76 dans «\u00a0Tous les octets\u00a0»"]];
  const bad = want.filter(([t, r, w]) => versLesOctets(t, r) !== w).map(([t, r]) => versLesOctets(t, r));
  report("the names of the buttons that lead to the grid", bad.join("; "));
}

// What "Aller à l'octet" makes of what is typed, in a grid of 102 bytes.
{
  const want = [
    ["54", "54"], ["0x36", "54"], ["0X3a", "58"], [" 1 0 1 ", "101"], ["102", "La grille a 102\u00a0octets\u00a0: écrivez une position de 0 à 101 (0x65)."],
    ["0x", "«\u00a00x\u00a0» n'est pas une position\u00a0: écrivez-la en décimal (54) ou en hexadécimal (0x36)."],
    ["-1", "«\u00a0-1\u00a0» n'est pas une position\u00a0: écrivez-la en décimal (54) ou en hexadécimal (0x36)."],
    ["1e3", "«\u00a01e3\u00a0» n'est pas une position\u00a0: écrivez-la en décimal (54) ou en hexadécimal (0x36)."],
  ];
  const bad = want.map(([typed, w]) => {
    const r = lirePosition(typed, 102);
    const got = r.erreur ?? String(r.octet);
    return got === w ? null : `"${typed}" gives "${got}", want "${w}"`;
  }).filter(Boolean);
  report("what \"Aller à l'octet\" makes of what is typed", bad.join("; "));
}

end();
