// Gives each browser engine's own BMP decoder a small picture of every
// variant, as an <img> and through createImageBitmap, on a page opened from
// disk as the page is, and writes down what each did: decoded, refused, or
// crashed (the tab died, or stopped answering). The page's list of what it
// hands to the browser's decoder (web/noyau/apercu.js) follows from it. Not
// run in CI.
//
//   bash bench/with_browsers.sh bench/decoders.mjs OUT_DIR [ENGINE...]
//
// A variant is a header size (12, 16, 40, 52, 56, 64, 108, 124), a depth
// (1, 2, 4, 8, 16, 24, 32, 64) and a compression (0 to 6, and 9, which no
// format defines; OS/2's 12- and 16-byte headers hold none). Each is made
// whole, then cut in the middle of its pixels. A crash ends that engine, and
// the sweep goes on in a new one from the next way or picture.
// OUT_DIR/decoders.tsv gets every result, OUT_DIR/decoders.md the table.
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { pathToFileURL } from "node:url";
import { ENGINES, missing, startEngine } from "../tests/browser/engines.mjs";
import { VARIANT_HEIGHT, VARIANT_WIDTH, bmpVariant } from "../tests/page/fixtures.mjs";

const [out, ...asked] = process.argv.slice(2);
const engines = asked.length ? asked : ENGINES;
if (!out || engines.some((e) => !ENGINES.includes(e))) {
  console.error(`usage: node bench/decoders.mjs OUT_DIR [${ENGINES.join("|")}...]`);
  process.exit(2);
}
fs.mkdirSync(out, { recursive: true });

const HEADERS = [12, 16, 40, 52, 56, 64, 108, 124];
const DEPTHS = [1, 2, 4, 8, 16, 24, 32, 64];
const COMPRESSIONS = [0, 1, 2, 3, 4, 5, 6, 9];

// A JPEG and a PNG of the picture's size, for compressions 4 and 5 of
// Windows' headers, from Debian's ImageMagick.
const embedded = (format) => {
  const r = spawnSync("/usr/bin/convert", ["-size", `${VARIANT_WIDTH}x${VARIANT_HEIGHT}`, "gradient:red-blue", `${format}:-`]);
  if (r.status !== 0) throw new Error(`convert ${format}: ${r.stderr}`);
  return r.stdout;
};
const EMBEDDED = { jpeg: embedded("jpeg"), png: embedded("png") };

function variants() {
  const all = [];
  for (const dib of HEADERS)
    for (const bits of DEPTHS)
      for (const compression of dib === 12 || dib === 16 ? [0] : COMPRESSIONS) {
        const { bytes, start } = bmpVariant(dib, bits, compression, EMBEDDED);
        const cut = bytes.subarray(0, start + Math.floor((bytes.length - start) / 2));
        all.push({ dib, bits, compression, whole: true, bytes });
        all.push({ dib, bits, compression, whole: false, bytes: cut });
      }
  return all;
}

// ---- The engines.

const STEP = 10_000; // ms for a decode in the page; the engine's guard is twice that
const work = fs.mkdtempSync(path.join(os.tmpdir(), "ballon-decoders-"));
const blank = path.join(work, "vide.html");
fs.writeFileSync(blank, "<!doctype html><meta charset=utf-8><title>décodeurs</title>");
const url = pathToFileURL(blank).href;
process.on("exit", () => fs.rmSync(work, { recursive: true, force: true }));

// In the page: the bytes as a Blob, decoded one way, within `limit` ms.
// Gives "decoded" or "refused".
async function decodeInPage(base64, way, limit) {
  const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
  const blob = new Blob([bytes], { type: "image/bmp" });
  let timer;
  const late = new Promise((_, reject) => (timer = setTimeout(() => reject(new Error("late")), limit)));
  const decode = async () => {
    if (way === "bitmap") {
      const bitmap = await createImageBitmap(blob);
      const ok = bitmap.width > 0;
      bitmap.close();
      return ok;
    }
    const image = new Image();
    image.src = URL.createObjectURL(blob);
    try {
      await image.decode();
      return image.naturalWidth > 0;
    } finally {
      URL.revokeObjectURL(image.src);
    }
  };
  try {
    return (await Promise.race([decode(), late])) ? "decoded" : "refused";
  } catch (e) {
    return e.message === "late" ? "late" : "refused";
  } finally {
    clearTimeout(timer);
  }
}

async function sweep(name, all) {
  const lacking = missing(name);
  if (lacking) throw new Error(`${name}: ${lacking}`);
  const downloads = fs.mkdtempSync(path.join(work, `${name}-`));
  let engine = null;
  let tab = null;
  const fresh = async () => {
    engine = await startEngine(name, { work: fs.mkdtempSync(path.join(work, `${name}-profile-`)), downloads,
      step: STEP, run: STEP * 2, note: () => {} });
    tab = await engine.open(url);
  };
  const end = async () => {
    try {
      await Promise.race([engine?.close(), new Promise((r) => setTimeout(r, 5000))]);
    } finally {
      engine?.kill();
    }
    engine = tab = null;
  };
  const results = [];
  for (const [n, v] of all.entries()) {
    const base64 = v.bytes.toString("base64");
    for (const way of ["img", "bitmap"]) {
      if (!tab) await fresh();
      let got;
      try {
        got = await tab.run(decodeInPage, base64, way, STEP);
        if (got === "late") got = "hung";
      } catch (e) {
        got = tab.hung ? "hung" : "crashed";
        console.log(`${name}: ${label(v)} ${way}: ${got} (${e.message.split("\n")[0]})`);
        await end();
      }
      results.push({ engine: name, ...v, way, got });
    }
    if ((n + 1) % 100 === 0) console.log(`${name}: ${n + 1} of ${all.length}`);
  }
  await end();
  return results;
}

const label = (v) => `header ${v.dib}, ${v.bits} bits, compression ${v.compression}, ${v.whole ? "whole" : "cut"}`;

// ---- The table: a row for each header and compression, a column for each
// depth, and in each cell a letter for each engine, in ENGINES' order:
// D decoded both ways, whole and cut; d decoded whole, not always cut;
// R refused every time; X crashed or stopped answering, once at least;
// ~ any other mix.
function letter(rs) {
  if (rs.some((r) => r.got === "crashed" || r.got === "hung")) return "X";
  if (rs.every((r) => r.got === "decoded")) return "D";
  if (rs.filter((r) => r.whole).every((r) => r.got === "decoded")) return "d";
  if (rs.every((r) => r.got === "refused")) return "R";
  return "~";
}
function table(results) {
  const lines = [`| header, compression | ${DEPTHS.map((d) => `${d} bits`).join(" | ")} |`,
    `|---|${DEPTHS.map(() => "---").join("|")}|`];
  for (const dib of HEADERS)
    for (const compression of dib === 12 || dib === 16 ? [0] : COMPRESSIONS) {
      const cells = DEPTHS.map((bits) => engines.map((e) => letter(results.filter((r) =>
        r.engine === e && r.dib === dib && r.bits === bits && r.compression === compression))).join(""));
      lines.push(`| ${dib}, ${compression} | ${cells.join(" | ")} |`);
    }
  return lines.join("\n");
}

const all = variants();
const results = [];
for (const name of engines) {
  const started = Date.now();
  results.push(...await sweep(name, all));
  console.log(`${name}: ${all.length} pictures in ${Math.round((Date.now() - started) / 1000)} s`);
}
fs.writeFileSync(path.join(out, "decoders.tsv"), ["engine\theader\tbits\tcompression\tfile\tway\tresult",
  ...results.map((r) => [r.engine, r.dib, r.bits, r.compression, r.whole ? "whole" : "cut", r.way, r.got].join("\t"))]
  .join("\n") + "\n");
// Each engine's version, as its own command or Debian's package says it.
const version = (name) => {
  const [command, a] = { chromium: ["chromium", ["--version"]], firefox: ["firefox-esr", ["--version"]],
    webkit: ["dpkg-query", ["-W", "-f=WebKitGTK ${Version}", "libwebkit2gtk-4.1-0"]] }[name];
  return spawnSync(command, a, { encoding: "utf8" }).stdout.trim().split("\n")[0];
};
fs.writeFileSync(path.join(out, "decoders.md"),
  `engines, in each cell: ${engines.map((e) => `${e} (${version(e)})`).join(", ")}\n\n${table(results)}\n`);
console.log(table(results));
const bad = results.filter((r) => r.got === "crashed" || r.got === "hung");
console.log(`${results.length} decodes, ${bad.length} crashed or stopped answering`);
