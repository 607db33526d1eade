// What the section "Ce que le programme a lu et écrit" must say of a case:
// the native program's output on the case's file, made into the facts that
// the page gathers, and given to the page's own explanation. The test of the
// section under Node holds its words against the texts in
// tests/page/explication/; the browser test, the page against the same words.
import { spawnSync } from "node:child_process";
import { createHash } from "node:crypto";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { ENTETES, lireEntete } from "../../web/noyau/bmp.js";
import { enTexte } from "../../web/noyau/description.js";
import { GROUPES } from "../../web/noyau/groupes.js";
import { aCompter, expliquer } from "../../web/explication/explication.js";
import { PAGE_MEMORY } from "./fixtures.mjs";

const sha256 = (b) => createHash("sha256").update(b).digest("hex");

// The native program on `bytes` as its ballon.BMP, started as a shell
// would, its input at its end: its standard output, and what the page needs
// of its copy (its first bytes, the first groups, and how many bytes differ
// from the file's, a short file counted as zero-filled), and with `keep`
// all its bytes.
// `c.page` stands in for it where the page's program gives another output.
export function runNative(native, c, { keep = false } = {}) {
  if (c.page) return summary(c.bytes, c.page(c.bytes), keep);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "ballon-native-"));
  try {
    fs.writeFileSync(path.join(dir, "ballon.BMP"), c.bytes);
    const stdin = fs.openSync("/dev/null", "r");
    const r = spawnSync(native, [], { cwd: dir, stdio: [stdin, "pipe", "inherit"], timeout: 120_000, maxBuffer: 1 << 20 });
    fs.closeSync(stdin);
    if (r.error || r.status !== 0) throw new Error(`the native program failed on ${c.file}: ${r.error ?? r.status}`);
    return summary(c.bytes, { stdout: r.stdout.toString("utf8"), copy: fs.readFileSync(path.join(dir, "ballon_jaune.BMP")) }, keep);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

function summary(bytes, { stdout, copy }, keep) {
  let changed = 0;
  for (let i = 0; i < copy.length; i++) if (copy[i] !== (i < bytes.length ? bytes[i] : 0)) changed++;
  const start = bytes.length >= 14 ? bytes.readUInt32LE(10) : 0;
  const groups = Buffer.from(copy.subarray(start, start + 24));
  const head = Buffer.from(copy.subarray(0, 4096));
  return { stdout, copy: { size: copy.length, sha256: sha256(copy), changed, groups, head, ...(keep ? { bytes: copy } : {}) } };
}

// The facts of a case as the page gathers them after a run, from the file
// and the native program's output; `kept` false where the browser refused
// to keep the copy.
export function facts(c, native, { kept = true } = {}) {
  const entete = lireEntete(new Uint8Array(c.bytes.subarray(0, ENTETES)));
  const f = { entete, texte: native.stdout, tailleFichier: c.bytes.length, tailleCopie: native.copy.size, gardee: kept,
    avant: null, apres: null, limiteEnMots: PAGE_MEMORY.text, changes: null };
  if (aCompter(f)) {
    f.changes = native.copy.changed;
    if (entete.debut < f.tailleCopie) {
      const end = Math.min(entete.debut + 3 * GROUPES, f.tailleCopie);
      f.avant = new Uint8Array(end - entete.debut);
      f.avant.set(c.bytes.subarray(entete.debut, end));
      f.apres = new Uint8Array(native.copy.groups.subarray(0, end - entete.debut));
    }
  }
  return f;
}

// The section's text for those facts.
export const section = (f) => enTexte(expliquer(f));
