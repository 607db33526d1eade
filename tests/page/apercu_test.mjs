// Which pictures the page hands to the browser's own decoder (sansApercu()
// in web/noyau/apercu.js), under Node: the variants that Windows writes and
// that every engine decoded in bench/decoders.mjs's sweep go to it; every
// other gets a sentence that names what it is, among them OS/2's 64-byte
// header at 24 bits with compression 4, which WebKitGTK 2.50's decoder
// dies on.
//
//   node tests/page/apercu_test.mjs
//
// One line per case, then "N passed, N failed"; exit status 1 on a failure.
import { sansApercu } from "../../web/noyau/apercu.js";
import { bmp24, bmpVariant, withField } from "./fixtures.mjs";
import { tally, typography } from "./textes.mjs";

const { report, end } = tally();
const variant = (dib, bits, compression) => bmpVariant(dib, bits, compression).bytes;
const cut = (b, n) => b.subarray(0, n);
const signed = (b, text) => {
  const c = Buffer.from(b);
  c.write(text, 0, "latin1");
  return c;
};

// [case, the file's bytes, null where the browser gets it, or what the
// sentence must say of it]
const cases = [
  ...[[1, 0], [4, 0], [8, 0], [16, 0], [24, 0], [32, 0], [8, 1], [4, 2], [16, 3], [32, 3]].flatMap(([bits, c]) =>
    [40, 108, 124].map((dib) => [`Windows' ${dib}-byte header, ${bits} bits, compression ${c}`, variant(dib, bits, c), null])),
  ...[1, 4, 8, 24].map((bits) => [`the 12-byte header, ${bits} bits`, variant(12, bits, 0), null]),
  ["a 24-bit picture cut in its rows", cut(bmp24(5, 3), 60), null],
  ["a 24-bit picture with a size field of 2^31", withField(bmp24(5, 3), 2, 2 ** 31), null],
  ["OS/2's 64-byte header, 24 bits, its RLE (WebKitGTK's decoder dies on it)", variant(64, 24, 4),
    "son en-tête d'image a 64\u00a0octets, non 12, 40, 108 ou 124."],
  ["OS/2's 64-byte header, 8 bits, no compression", variant(64, 8, 0), "a 64\u00a0octets"],
  ["OS/2's 16-byte header", variant(16, 24, 0), "a 16\u00a0octets"],
  ["Adobe's 52-byte header", variant(52, 24, 0), "a 52\u00a0octets"],
  ["Adobe's 56-byte header", variant(56, 32, 3), "a 56\u00a0octets"],
  ["the 12-byte header, 16 bits", variant(12, 16, 0), "il a 16\u00a0bits par pixel avec un en-tête d'image de 12\u00a0octets."],
  ["the 12-byte header, 32 bits", variant(12, 32, 0), "32\u00a0bits par pixel avec un en-tête d'image de 12"],
  ["2 bits, no compression", variant(40, 2, 0), "il a 2\u00a0bits par pixel sans compression."],
  ["RLE 4 bits at 8 bits", variant(40, 8, 2), "il a 8\u00a0bits par pixel avec la compression 2 (RLE 4\u00a0bits)."],
  ["RLE 8 bits at 24 bits", variant(124, 24, 1), "avec la compression 1 (RLE 8\u00a0bits)."],
  ["masks at 24 bits", variant(40, 24, 3), "il a 24\u00a0bits par pixel avec la compression 3"],
  ["a JPEG inside", variant(40, 24, 4), "avec la compression 4 (JPEG)."],
  ["a PNG inside", variant(108, 24, 5), "avec la compression 5 (PNG)."],
  ["masks with alpha", variant(40, 32, 6), "avec la compression 6"],
  ["a compression that none defines", variant(40, 24, 9), "avec la compression 9, qui n'existe pas."],
  ["64 bits a pixel", variant(40, 64, 0), "la page ne sait pas lire son en-tête d'image"],
  ["a width of 0", withField(bmp24(5, 3), 18, 0), "la page ne sait pas lire son en-tête d'image"],
  ["a picture's header cut short", cut(bmp24(5, 3), 30), "la page ne sait pas lire son en-tête d'image"],
  ["a 3-byte file", Buffer.from("BM\x01", "latin1"), "la page ne sait pas lire son en-tête d'image"],
  ["OS/2's bitmap array", signed(variant(12, 24, 0), "BA"), "il ne commence pas par «\u00a0BM\u00a0»."],
  ["a PNG file", signed(bmp24(5, 3), "\x89PNG"), "il ne commence pas par «\u00a0BM\u00a0»."],
  ["one byte", Buffer.from("B", "latin1"), "il ne commence pas par «\u00a0BM\u00a0»."],
];

const HEAD = "Pas d'aperçu de ce fichier\u00a0: ";
const WHY = "La page ne confie au navigateur que les BMP tels que Windows les écrit";
for (const [name, bytes, want] of cases) {
  const got = sansApercu(new Uint8Array(bytes.subarray(0, 54)));
  let why = "";
  if (want === null) why = got === null ? "" : `no preview: ${got}`;
  else if (got === null) why = "handed to the browser's decoder";
  else if (!got.startsWith(HEAD) || !got.includes(want) || !got.includes(WHY)) why = `"${got}" does not say "${want}"`;
  else if (typography(got)) why = `a plain space where French wants a non-breaking one: "${typography(got)}"`;
  report(name, why);
}
end();
