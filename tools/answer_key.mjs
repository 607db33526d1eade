// The teachers' answer key for the page's four samples, worked out by the
// page's own code: the answers that its exercises take, each one checked
// there by the exercise's own judging, and the bytes that each stage of the
// program leaves. It writes the key into docs/enseignants.md (in French) and
// docs/teachers.md (in English), between the two marker lines; the tests
// check that the committed key is the one written here.
//
//   node tools/answer_key.mjs MAKE_SAMPLE           prints both keys
//   node tools/answer_key.mjs MAKE_SAMPLE --write   writes them into the guides
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { STRUCTURE } from "../web/noyau/bmp.js";
import { lignesQuiGardentLeBleu } from "../web/noyau/couleurs.js";
import { EXERCICES, faitsDeLImage } from "../web/exercices/questions.js";
import { LARGEURS, HAUTEUR } from "../web/noyau/echantillons.js";
import { TEL_QUEL, copieAttendue } from "../web/ma_copie/taches.js";

export const GUIDES = { fr: "docs/enseignants.md", en: "docs/teachers.md" };
export const START = "<!-- tools/answer_key.mjs: start -->";
export const END = "<!-- tools/answer_key.mjs: end -->";
const BLUE_ROWS = 3; // as exercise 5 asks for them
const GROUP_BYTES = 6; // the first two groups of three

const exercise = (numero) => EXERCICES.find((e) => e.numero === numero && !e.partie);

// The one combination of the exercise's choices that it takes as right.
function chosen(ex, facts, given = {}) {
  const fields = ex.champs.filter((c) => c.sorte === "choix");
  const combos = fields.reduce((all, c) => all.flatMap((a) => c.choix.map(([v]) => ({ ...a, [c.nom]: v }))), [{}]);
  const right = combos.filter((a) => ex.juger({ ...given, ...a }, facts, { indices: true }).juste);
  if (right.length !== 1) throw new Error(`exercise ${ex.numero} takes ${right.length} of its combinations`);
  return right[0];
}

function mustTake(ex, answer, facts) {
  const v = ex.juger(answer, facts, { indices: true });
  if (!v.juste) throw new Error(`exercise ${ex.numero} refuses the key's ${JSON.stringify(answer)}: ${v.texte}`);
}

// The key of one picture, from its bytes.
export function figures(bytes) {
  const b = new Uint8Array(bytes);
  const facts = faitsDeLImage(b.subarray(0, STRUCTURE), b.length);
  const { entete, carte } = facts;
  const { copie } = copieAttendue(TEL_QUEL, b);
  const second = entete.debut + carte.rangs.tailleLigne; // the file's second row
  const k = {
    width: carte.image.largeur,
    size: entete.taille,
    offset: entete.debut,
    padding: carte.rangs.remplissage,
    firstSet: entete.debut + 1,
    ...chosen(exercise(5), facts, { lignes: lignesQuiGardentLeBleu(carte).slice(0, BLUE_ROWS).join(", ") }),
    blueRows: lignesQuiGardentLeBleu(carte),
    rows: carte.rangs.nombre,
    ...chosen(exercise(7), facts),
    before: [...b.subarray(entete.debut, entete.debut + GROUP_BYTES)],
    after: [...copie.subarray(entete.debut, entete.debut + GROUP_BYTES)],
    second,
    secondAfter: [...copie.subarray(second, second + 3)],
    copySize: copie.length,
  };
  mustTake(exercise(1), { taille: String(k.size) }, facts);
  mustTake(exercise(2), { debut: String(k.offset) }, facts);
  mustTake(exercise(3), { remplissage: String(k.padding) }, facts);
  mustTake(exercise(4), { octet: { octet: k.firstSet, debut: k.firstSet, fin: k.firstSet + 1 } }, facts);
  return k;
}

// The words of each language; a value with none is a fault of the key.
const WORDS = {
  fr: { label: 0, picture: (w) => `${w}\u00a0pixels`, bytes: (n) => `${n}\u00a0octets`,
    stagesTitle: "Les octets après chaque étape, en décimal\u00a0:",
    names: { all: "toutes", and: "et", jaune: "jaune", rayee: "rayée", blanc: "blanc", closed: "l'adresse d'un flux fermé" } },
  en: { label: 1, picture: (w) => `${w} pixels`, bytes: (n) => `${n} bytes`,
    stagesTitle: "The bytes after each stage, in decimal:",
    names: { all: "all", and: "and", jaune: "yellow", rayee: "striped", blanc: "white", closed: "a closed stream's address" } },
};
function word(w, name) {
  if (!Object.hasOwn(w.names, name)) throw new Error(`the key has no word for "${name}"`);
  return w.names[name];
}

// Each line of the key: its label in French and in English, and its value.
const ROWS = [
  [["Exercice 1\u00a0: `Taille du fichier =`", "Exercise 1: `Taille du fichier =`"], (k) => k.size],
  [["Exercice 2\u00a0: `Debut de l'image =`", "Exercise 2: `Debut de l'image =`"], (k) => k.offset],
  [["Exercice 3\u00a0: octets de remplissage par ligne", "Exercise 3: bytes of padding per row"], (k) => k.padding],
  [["Exercice 4\u00a0: le premier octet mis à 255", "Exercise 4: the first byte set to 255"], (k) => k.firstSet],
  [["Exercice 5\u00a0: la copie", "Exercise 5: the copy"], (k, w) => word(w, k.aspect)],
  [["Exercice 5\u00a0: les lignes qui gardent leur bleu", "Exercise 5: the rows that keep their blue"], (k, w) => rowList(k, w)],
  [["Exercice 6 a\u00a0: `taillefichier` et `offset`", "Exercise 6 a: `taillefichier` and `offset`"],
    (k, w) => `${k.size} ${word(w, "and")} ${k.offset}`],
  [["Exercice 6 b\u00a0: `filecontent[offset + 1]`", "Exercise 6 b: `filecontent[offset + 1]`"], (k) => k.after[1]],
  [["Exercice 6 c\u00a0: `blueBMPfile`", "Exercise 6 c: `blueBMPfile`"], (k, w) => word(w, "closed")],
  [["Exercice 7\u00a0: un bleu pur, un rouge pur", "Exercise 7: a pure blue, a pure red"],
    (k, w) => `${word(w, k.bleu)}, ${word(w, k.rouge)}`],
];
const STAGES = [
  [["`mettre_donnees_dans_tableau`\u00a0: `filecontent[offset]` à `filecontent[offset + 5]`",
    "`mettre_donnees_dans_tableau`: `filecontent[offset]` to `filecontent[offset + 5]`"], (k) => k.before.join(" ")],
  [["`colorer_image`\u00a0: les mêmes", "`colorer_image`: the same"], (k) => k.after.join(" ")],
  [["`colorer_image`\u00a0: le premier pixel de la 2e\u00a0ligne du fichier", "`colorer_image`: the first pixel of the file's 2nd row"],
    (k, w) => `${k.secondAfter.join(" ")} (${w.label ? "byte" : "octet"} ${k.second})`],
  [["`enregistrer_image_filtree`\u00a0: `ballon_jaune.BMP`", "`enregistrer_image_filtree`: `ballon_jaune.BMP`"],
    (k, w) => w.bytes(k.copySize)],
];
// "toutes" where every row keeps it, else the first three from the top.
const rowList = (k, w) => (k.blueRows.length === k.rows ? word(w, "all") : `${k.blueRows.slice(0, BLUE_ROWS).join(", ")}…`);

function table(rows, keys, w) {
  const line = (cells) => `| ${cells.join(" | ")} |`;
  return [`| | ${keys.map((k) => w.picture(k.width)).join(" | ")} |`, line(["---", ...keys.map(() => "---")]),
    ...rows.map(([labels, value]) => line([labels[w.label], ...keys.map((k) => String(value(k, w)))]))].join("\n");
}

// The key in `language`, as the guide holds it between the markers.
export function key(language, keys) {
  const w = WORDS[language];
  return [table(ROWS, keys, w), "", w.stagesTitle, "", table(STAGES, keys, w)].join("\n");
}

// The guide's text with `body` between its markers.
export function withKey(text, body) {
  const a = text.indexOf(START);
  const b = text.indexOf(END);
  if (a < 0 || b < a) throw new Error(`no "${START}" ... "${END}" in the guide`);
  return `${text.slice(0, a + START.length)}\n${body}\n${text.slice(b)}`;
}

// `make_sample ballon.BMP WIDTH HEIGHT` in a folder of its own: the bytes.
export function sample(makeSample, width) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "ballon-key-"));
  try {
    const r = spawnSync(makeSample, ["ballon.BMP", String(width), String(HAUTEUR)], { cwd: dir, stdio: ["ignore", "pipe", "pipe"] });
    if (r.error || r.status !== 0) throw new Error(`make_sample ${width}: ${r.error ?? r.status} ${r.stderr}`);
    return fs.readFileSync(path.join(dir, "ballon.BMP"));
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const [makeSample, write] = process.argv.slice(2);
  if (!makeSample || (write && write !== "--write")) {
    console.error("usage: node tools/answer_key.mjs MAKE_SAMPLE [--write]");
    process.exit(2);
  }
  const keys = LARGEURS.map((w) => figures(sample(path.resolve(makeSample), w)));
  const root = path.join(path.dirname(fileURLToPath(import.meta.url)), "..");
  for (const [language, guide] of Object.entries(GUIDES)) {
    if (!write) {
      console.log(`${guide}:\n${key(language, keys)}\n`);
      continue;
    }
    const file = path.join(root, guide);
    fs.writeFileSync(file, withKey(fs.readFileSync(file, "utf8"), key(language, keys)));
  }
}
