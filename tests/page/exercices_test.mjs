// The exercises' judging (web/exercices/questions.js), under Node: on
// pictures with 0, 1, 2 and 3 bytes of padding a row, none of them square,
// and on a sample that make_sample draws, the right answer passes, each
// known mistake gets its own hint (and none without hints), and a blank or
// malformed answer never passes. The right answers are read from the
// fixture's bytes and from what the native program prints and writes, never
// from the exercises' own code.
//
//   node tests/page/exercices_test.mjs NATIVE_PROGRAM MAKE_SAMPLE
//
// One line per case, then "N passed, N failed"; exit status 1 on a failure.
import path from "node:path";
import { bmp24, bmpOfDepth, withField } from "./fixtures.mjs";
import { nativeSample, pureColours, rowsKeepingBlue, told as toldBy } from "./native_copy.mjs";
import { tally, typography } from "./textes.mjs";
import { EXERCICES, apresLExecution, faitsDeLImage, lireLien } from "../../web/exercices/questions.js";

const [native, makeSample] = process.argv.slice(2).map((a) => a && path.resolve(a));
if (!native || !makeSample) {
  console.error("usage: node exercices_test.mjs NATIVE_PROGRAM MAKE_SAMPLE");
  process.exit(2);
}
const { report, end } = tally();
const told = (bytes) => toldBy(native, bytes);


const pictures = [
  { name: "4x3, no padding", bytes: bmp24(4, 3), padding: 0 },
  { name: "5x3, 1 byte of padding", bytes: bmp24(5, 3), padding: 1 },
  { name: "6x4, 2 bytes of padding", bytes: bmp24(6, 4), padding: 2 },
  { name: "7x3, 3 bytes of padding", bytes: bmp24(7, 3), padding: 3 },
  { name: "make_sample 161x200", bytes: nativeSample(makeSample, 161), padding: 1 },
  { name: "5x8, 1 byte of padding", bytes: bmp24(5, 8), padding: 1 },
  { name: "5x6 stored top down", bytes: topDown(bmp24(5, 6)), padding: 1 },
  { name: "5x1, one row", bytes: bmp24(5, 1), padding: 1 },
  { name: "5x2, two rows", bytes: bmp24(5, 2), padding: 1 },
  { name: "5x12, four rows keep their blue", bytes: bmp24(5, 12), padding: 1 },
];
// Its rows from the top down: a negative height.
function topDown(b) {
  b.writeInt32LE(-b.readInt32LE(22), 22);
  return b;
}
for (const p of pictures) {
  p.native = told(p.bytes);
  p.faits = faitsDeLImage(new Uint8Array(p.bytes.subarray(0, 70)), p.bytes.length);
  p.width = p.bytes.readInt32LE(18);
  p.height = Math.abs(p.bytes.readInt32LE(22));
  p.kept = rowsKeepingBlue(p.bytes, p.native.copy);
}

const ex = (key) => EXERCICES.find((e) => `${e.numero}${e.partie ?? ""}` === key);
const OK = "ok";
const INVALID = "invalid";
const WRONG = "wrong"; // no known mistake: judged wrong, with no hint asked
const hint = (text) => ({ hint: text });
const notHint = (text) => ({ notHint: text }); // judged wrong, with no such hint
const [four, five, six, seven, balloon, tall, , , , twelve] = pictures;

// [what, exercise, picture, answer, want]: OK, INVALID, or hint(words the
// hint must hold).
const cases = [];
for (const p of pictures) {
  const b = p.bytes;
  const pixels = p.width * p.height * 3;
  const row = Math.ceil((p.width * 3) / 4) * 4;
  cases.push(
    ["the size the native program prints", "1", p, { taille: String(p.native.size) }, OK],
    ["the size, grouped as the page writes numbers", "1", p, { taille: p.native.size.toLocaleString("fr-FR") }, OK],
    ["the size read big-endian", "1", p, { taille: String(b.readUInt32BE(2)) }, hint("petit-boutiste")],
    ["the size one byte off (counting from 1)", "1", p, { taille: String(b.readUInt32LE(3)) }, hint("à partir de 0")],
    ["width x height x 3", "1", p, { taille: String(pixels) }, hint("pixels seuls")],
    ["the offset the native program prints", "2", p, { debut: String(p.native.offset) }, OK],
    ["the offset read big-endian", "2", p, { debut: String(b.readUInt32BE(10)) }, hint("petit-boutiste")],
    ["the offset one byte off (counting from 1)", "2", p, { debut: String(b.readUInt32LE(11)) }, hint("à partir de 0")],
    ["the picture header's size for the offset", "2", p, { debut: "40" }, hint("taille de l'en-tête de l'image")],
    ["the padding that the fixture has", "3", p, { remplissage: String(p.padding) }, OK],
    ["the whole row for the padding", "3", p, { remplissage: String(row) }, hint("toute la ligne")],
    ["the byte that the native copy sets first", "4", p, { octet: firstSet(p) }, OK],
    ["the first byte of the first group", "4", p, { octet: one(p.native.offset) }, hint("premier octet du premier groupe")],
    ["the third byte of the first group", "4", p, { octet: one(p.native.offset + 2) }, hint("troisième")],
    ["a byte of the offset field", "4", p, { octet: one(11) }, hint("où commencent les pixels")],
    ["no byte chosen", "4", p, { octet: null }, INVALID],
    ["the size one off", "1", p, { taille: String(p.native.size + 1) }, WRONG],
    ["the offset one off", "2", p, { debut: String(p.native.offset - 1) }, WRONG],
    ["the padding one off", "3", p, { remplissage: String((p.padding + 1) % 4) }, WRONG],
    ["a byte well inside the pixels", "4", p, { octet: one(p.native.offset + 4) }, WRONG],
    ["a pixel's three bytes chosen", "4", p, { octet: { octet: 54, debut: 54, fin: 57 } }, INVALID],
  );
  if (p.padding > 0) {
    cases.push(
      ["the padding forgotten in the size", "1", p, { taille: String(pixels + 54) }, hint("oublié le remplissage")],
      ["no padding", "3", p, { remplissage: "0" }, hint("rangée sur un multiple de 4")],
    );
  }
  if ((4 - (p.width % 4)) % 4 !== p.padding)
    cases.push(["the padding counted in pixels", "3", p, { remplissage: String((4 - (p.width % 4)) % 4) }, hint("compté en pixels")]);
  for (const [answer] of [[""], ["  "], ["douze"], ["12,5"], ["-3"], ["0x"], ["96 054 octets"]])
    cases.push([`"${answer}" for the size`, "1", p, { taille: answer }, INVALID]);
}
// The copy's look, as the native copy shows it.
for (const p of pictures) {
  const yellow = p.kept.length === p.height;
  cases.push(["the look of the native copy", "5", p, yellow ? { aspect: "jaune" } : { aspect: "rayee", lignes: p.kept.slice(0, 3).join(", ") }, OK]);
  cases.push(["no look chosen", "5", p, { lignes: "1" }, INVALID]);
}
cases.push(
  ["every padded width stripes (3 bytes of padding)", "5", seven, { aspect: "rayee", lignes: "0" }, hint("Toute largeur avec remplissage")],
  ["striped with no padding", "5", four, { aspect: "rayee", lignes: "0" }, notHint("Toute largeur avec remplissage")],
  ["one wrong row where one row keeps its blue", "5", five, { aspect: "rayee", lignes: "1" }, notHint("Une seule ligne")],
  ["yellow where the padding shifts the groups", "5", five, { aspect: "jaune" }, hint("Le remplissage compte aussi")],
  ["the rows counted from the file's first", "5", balloon, { aspect: "rayee", lignes: "0, 3, 6" }, hint("de bas en haut")],
  ["the rows counted from 1", "5", balloon, { aspect: "rayee", lignes: "2, 5, 8" }, hint("à partir de 0")],
  ["the rows counted from the file's first, 5x8", "5", tall, { aspect: "rayee", lignes: "0 3 6" }, hint("de bas en haut")],
  ["the right rows in another order", "5", tall, { aspect: "rayee", lignes: "7, 4, 1" }, OK],
  ["all four rows that keep their blue", "5", twelve, { aspect: "rayee", lignes: twelve.kept.join(" ") }, OK],
  ["too few rows", "5", balloon, { aspect: "rayee", lignes: "1, 4" }, hint("Donnez-en au moins 3")],
  ["rows that are no list", "5", balloon, { aspect: "rayee", lignes: "la première" }, INVALID],
  ["no rows for a striped copy", "5", balloon, { aspect: "rayee", lignes: "" }, INVALID],
);
// What a pure blue and a pure red pixel become, as the native copy of a
// picture of those two pixels shows them.
const { bytes: pureBytes, run, colours } = pureColours(native);
const pure = { bytes: pureBytes, native: run, faits: faitsDeLImage(new Uint8Array(pureBytes.subarray(0, 70)), pureBytes.length) };
cases.push(
  ["the colours of the native copy", "7", pure, colours, OK],
  ["blue read as red-green-blue", "7", pure, { ...colours, bleu: "cyan" }, hint("et non rouge, vert, bleu")],
  ["red read as red-green-blue", "7", pure, { ...colours, rouge: "blanc" }, hint("et non rouge, vert, bleu")],
  ["blue unchanged", "7", pure, { ...colours, bleu: "bleu" }, hint("met les deux autres")],
  ["one colour not chosen", "7", pure, { bleu: colours.bleu }, INVALID],
);
// A file shorter than it declares: the program prints the declared size.
const short = { bytes: withField(bmp24(5, 3), 2, 202) };
short.faits = faitsDeLImage(new Uint8Array(short.bytes.subarray(0, 70)), short.bytes.length);
short.native = told(short.bytes);
cases.push(
  ["the declared size of a short file", "1", short, { taille: String(short.native.size) }, OK],
  ["the real length of a short file", "1", short, { taille: String(short.bytes.length) }, hint("taille réelle")],
);

// Other depths and other headers: what each exercise makes of them, from the fixture's layout.
const eight = { name: "8-bit 5x2, 4 colours", bytes: bmpOfDepth({ width: 5, height: 2, bits: 8, colours: 4 }) };
const inside = { name: "5x3, pixels from byte 6", bytes: withField(bmp24(5, 3), 10, 6) };
for (const p of [eight, inside]) p.faits = faitsDeLImage(new Uint8Array(p.bytes.subarray(0, 70)), p.bytes.length);
const trailing = { name: "4x3 and 2 bytes after its rows", bytes: (() => {
  const b = Buffer.concat([bmp24(4, 3), Buffer.alloc(2)]);
  b.writeUInt32LE(b.length, 2);
  return b;
})() };
trailing.faits = faitsDeLImage(new Uint8Array(trailing.bytes.subarray(0, 70)), trailing.bytes.length);
cases.push(
  ["width x height x 3 + 54 where no row is padded", "1", trailing, { taille: "90" }, notHint("oublié le remplissage")],
  ["5 bytes of pixels padded to 8", "3", eight, { remplissage: "3" }, OK],
  ["width x height for an 8-bit picture's size", "1", eight, { taille: "10" }, notHint("pixels seuls")],
  ["54 where the pixels start inside the header", "2", inside, { debut: "54" }, hint("début le plus courant")],
  ["the offset inside the header", "2", inside, { debut: "6" }, OK],
);

function one(octet) {
  return { octet, debut: octet, fin: octet + 1 };
}
// The first byte from the offset that the native copy set to 255.
function firstSet(p) {
  const { copy } = p.native;
  let k = p.native.offset;
  while (!(copy[k] === 255 && p.bytes[k] !== 255)) k++;
  return one(k);
}

for (const [what, key, p, answer, want] of cases) {
  const e = ex(key);
  const got = e.juger(answer, p.faits, { indices: true });
  let why = "";
  if (want === OK && !got.juste) why = `not taken: ${got.texte}`;
  else if (want === INVALID && (got.juste || !got.invalide)) why = `taken as ${got.juste ? "right" : "a wrong answer"}: ${got.texte}`;
  else if ((want === WRONG || want.notHint) && (got.juste || got.invalide)) why = `${got.juste ? "taken" : "called malformed"}: ${got.texte}`;
  else if (want.notHint && got.texte.includes(want.notHint)) why = `a hint that does not fit: ${got.texte}`;
  else if (want.hint) {
    const without = e.juger(answer, p.faits, { indices: false });
    if (got.juste || got.invalide) why = `${got.juste ? "taken" : "called malformed"}: ${got.texte}`;
    else if (!got.texte.includes(want.hint)) why = `no hint "${want.hint}": ${got.texte}`;
    else if (without.juste || without.texte.includes(want.hint)) why = `the hint shows without hints: ${without.texte}`;
  }
  if (!why && typography(got.texte)) why = `a plain space where French wants a non-breaking one: "${typography(got.texte)}"`;
  report(`${p.name ?? "2x1 blue and red"}, exercise ${key}: ${what}`, why);
}

// Every text that the exercises show, in French typography.
for (const p of [...pictures, pure, short, eight, inside]) {
  const texts = EXERCICES.flatMap((e) => [e.question, ...e.champs.map((c) => c.etiquette),
    e.horsSujet(p.faits) ?? e.reponse(p.faits, {})]);
  const bad = texts.map(typography).find(Boolean);
  report(`${p.name ?? "2x1 blue and red"}: every question, answer and word on why not, in French typography`, bad ? `"${bad}"` : "");
}

// Where an exercise does not apply, it says so instead of asking.
const facts = (bytes) => faitsDeLImage(new Uint8Array(bytes.subarray(0, 70)), bytes.length);
const rle = bmpOfDepth({ width: 4, height: 2, bits: 8, compression: 1, colours: 4 });
const thirtyTwo = bmpOfDepth({ width: 3, height: 2, bits: 32 });
const tooLarge = withField(bmp24(5, 3), 2, 2 ** 31);
const offsetAtEnd = withField(bmp24(5, 3), 10, 101);
const sizeBeforePixels = withField(bmp24(5, 3), 2, 40);
const overMemory = withField(bmp24(5, 3), 2, 768 * 2 ** 20);
const memory = 512 * 2 ** 20;
const notAsked = [
  ["a compressed picture's padding", "3", rle, "compressée"], ["a compressed picture's look", "5", rle, "compressée"],
  ["a compressed picture's colours", "7", rle, "compressée"], ["a 32-bit picture's padding", "3", thirtyTwo, "jamais de remplissage"],
  ["a 32-bit picture's look", "5", thirtyTwo, "32\u00a0bits"], ["the size of a picture the program refuses", "1", tooLarge, "«\u00a0erreur\u00a0»"],
  ["the offset of a picture the program refuses", "2", tooLarge, "«\u00a0erreur\u00a0»"],
  ["the first byte set where no group has a second byte", "4", offsetAtEnd, "aucun deuxième octet"],
  ["the look where the declared size ends before the pixels", "5", sizeBeforePixels, "aucun deuxième octet"],
  ["the look where the declared size ends in the first row", "5", withField(bmp24(5, 8), 2, 56), "avant la fin des pixels"],
  ["the look where the declared size ends in a later row", "5", withField(bmp24(5, 8), 2, 104), "avant la fin des pixels"],
  ["the first byte set where the memory cannot hold the size", "4", overMemory, "copie vide", memory],
  ["the look where the memory cannot hold the size", "5", overMemory, "copie vide", memory],
  ["the colours where the memory cannot hold the size", "7", overMemory, "copie vide", memory],
];
for (const [what, key, bytes, words, most] of notAsked) {
  const said = ex(key).horsSujet(faitsDeLImage(new Uint8Array(bytes.subarray(0, 70)), bytes.length, most));
  report(`exercise ${key} not asked: ${what}`, said?.includes(words) ? "" : `it says ${JSON.stringify(said)}`);
}
{
  // The size that the memory cannot hold is printed all the same, then "erreur".
  const f = faitsDeLImage(new Uint8Array(overMemory.subarray(0, 70)), overMemory.length, memory);
  report("the size where the memory cannot hold it, asked", ex("1").horsSujet(f) ?? "");
  // Near the limit only the run tells: "erreur" after the size makes the copy's exercises not apply.
  const near = facts(withField(bmp24(5, 3), 2, 506 * 2 ** 20));
  const after = apresLExecution(near, "fichier ouvert :ballon.BMP\nTaille du fichier = 530579456\nDebut de l'image = 54\nerreur");
  report("a run that ends in \"erreur\" near the memory's limit", after && ex("4").horsSujet(after)?.includes("copie vide") &&
    ex("1").horsSujet(after) === null ? "" : `gives ${JSON.stringify(after && [ex("4").horsSujet(after), ex("1").horsSujet(after)])}`);
  report("a run that went well changes nothing", apresLExecution(near, "fichier ouvert :ballon.BMP\nTaille du fichier = 530579456\n" +
    "Debut de l'image = 54\nAppuyer sur la toucher ENTREE pour finir!\n") === null ? "" : "it changes the facts");
}
for (const p of pictures) {
  const asked = EXERCICES.filter((e) => e.horsSujet(p.faits) !== null).map((e) => `${e.numero}${e.partie ?? ""}`);
  report(`${p.name}: every exercise asked`, asked.length ? `not asked: ${asked.join(", ")}` : "");
}

// A teacher's link to one exercise.
const links = [["#exercice=3", { numero: 3, indices: true }], ["#exercice=6&indices=non", { numero: 6, indices: false }],
  ["#indices=non&exercice=1", { numero: 1, indices: false }], ["#exercice=8", null], ["#exercice=", null], ["", null], ["#octets", null]];
for (const [hash, want] of links) {
  const got = lireLien(hash);
  report(`the link "${hash}"`, JSON.stringify(got) === JSON.stringify(want) ? "" : `gives ${JSON.stringify(got)}, want ${JSON.stringify(want)}`);
}
end();
