// What the native programs make of a picture, as the tests of the samples
// and the exercises read it: make_sample's file; the size and the offset
// on ballon_jaune's console, its copy's bytes, and the rows whose pixels
// kept their blue there.
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { bmp24 } from "./fixtures.mjs";
import { runNative } from "./section.mjs";

// `make_sample ballon.BMP WIDTH HEIGHT`, started as a shell would in a
// folder of its own: the file's bytes.
export function nativeSample(makeSample, width, height = 200) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "ballon-sample-"));
  try {
    const stdin = fs.openSync("/dev/null", "r");
    const r = spawnSync(makeSample, ["ballon.BMP", String(width), String(height)],
      { cwd: dir, stdio: [stdin, "pipe", "pipe"], timeout: 60_000 });
    fs.closeSync(stdin);
    if (r.error || r.status !== 0) throw new Error(`the native make_sample failed at ${width}: ${r.error ?? r.status} ${r.stderr}`);
    return fs.readFileSync(path.join(dir, "ballon.BMP"));
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

export function told(native, bytes) {
  const out = runNative(native, { file: "ballon.BMP", bytes }, { keep: true });
  const line = (label) => Number(new RegExp(`^${label} = (\\d+)$`, "m").exec(out.stdout)?.[1]);
  return { size: line("Taille du fichier"), offset: line("Debut de l'image"), copy: out.copy.bytes, stdout: out.stdout };
}

// The rows of a 24-bit picture, as seen from 0 at the top (stored bottom up
// unless its height is negative), whose every pixel kept its blue and got
// 255 of green and red in `copy`.
export function rowsKeepingBlue(bytes, copy) {
  const width = bytes.readInt32LE(18);
  const height = Math.abs(bytes.readInt32LE(22));
  const bottomUp = bytes.readInt32LE(22) > 0;
  const start = bytes.readUInt32LE(10);
  const row = Math.ceil((width * 3) / 4) * 4;
  const kept = [];
  for (let y = 0; y < height; y++) {
    const at = start + (bottomUp ? height - 1 - y : y) * row;
    let all = true;
    for (let x = 0; x < width * 3; x += 3)
      all &&= copy[at + x] === bytes[at + x] && copy[at + x + 1] === 255 && copy[at + x + 2] === 255;
    if (all) kept.push(y);
  }
  return kept;
}

// What the native program makes of a pure blue and a pure red pixel: the
// picture of those two (stored blue, green, red), its run, and the colours
// of its copy by the exercises' names.
const COLOUR_NAMES = { "255,255,255": "blanc", "0,255,255": "jaune", "255,255,0": "cyan", "255,0,255": "magenta",
  "255,0,0": "bleu", "0,255,0": "vert", "0,0,255": "rouge", "0,0,0": "noir" }; // blue, green, red
export function pureColours(native) {
  const bytes = bmp24(2, 1);
  Buffer.from([255, 0, 0, 0, 0, 255]).copy(bytes, 54);
  const run = told(native, bytes);
  const at = (o) => COLOUR_NAMES[[...run.copy.subarray(o, o + 3)].join(",")];
  return { bytes, run, colours: { bleu: at(54), rouge: at(57) } };
}
