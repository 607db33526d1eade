// Checks the lesson, docs/lecon.md and its English docs/lesson.md. Every
// command of their console blocks runs, as a shell in the sample's folder
// would run it, with the native program on PATH, and must print what the
// block shows; a plain block is the page's console, and must be the native
// program's. The page's words that they quote must be its own. The two files
// must have the same steps: the same code blocks, numbers and exercises
// named, step by step, every exercise of the page named by one step.
//
//   node tests/lesson_test.mjs NATIVE_PROGRAM MAKE_SAMPLE SOURCE_DIR
//
// One line per case, then "N passed, N failed"; exit status 1 on a failure.
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { nativeSample, told } from "./page/native_copy.mjs";
import { tally } from "./page/textes.mjs";
import { NUMEROS } from "../web/exercices/questions.js";

const [native, makeSample, root] = process.argv.slice(2).map((a) => a && path.resolve(a));
if (!native || !makeSample || !root) {
  console.error("usage: node lesson_test.mjs NATIVE_PROGRAM MAKE_SAMPLE SOURCE_DIR");
  process.exit(2);
}
const { report, end } = tally();
const LESSONS = { "docs/lecon.md": /^## Étape (\d+)\u00a0: /, "docs/lesson.md": /^## Step (\d+): / };
const WIDTH = 161; // the sample that the lesson takes, by its button
const sample = nativeSample(makeSample, WIDTH);

// The numbered steps of a lesson: { number, blocks: [{ info, body }], exercises }.
function steps(file, heading) {
  const text = fs.readFileSync(path.join(root, file), "utf8");
  const found = [];
  let step = null;
  for (const part of text.split(/^(?=## )/m)) {
    const m = heading.exec(part);
    if (!m) {
      step = null;
      continue;
    }
    step = { number: Number(m[1]), blocks: [], exercises: new Set() };
    for (const b of part.matchAll(/^```(\w*)\n([\s\S]*?)^```$/gm)) step.blocks.push({ info: b[1], body: b[2] });
    const prose = part.replace(/^```[\s\S]*?^```$/gm, "");
    step.numbers = (prose.replace(/^## .*/, "").match(/\d+/g) ?? []).sort().join(" ");
    for (const e of prose.matchAll(/exerci[cs]es? (\d+)(?:(?:,| et| and) (\d+))*/g))
      for (const n of e[0].match(/\d+/g)) step.exercises.add(Number(n));
    found.push(step);
  }
  return { text, steps: found };
}

const trimmed = (s) => s.replace(/[ \t]+$/gm, "").replace(/\n+$/, "");

// The commands of one lesson's console blocks, in order, in one folder that
// holds the sample as ballon.BMP: the program's ENTER typed, as a learner
// would.
function runConsoleBlocks(file, lesson) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "ballon-lesson-"));
  const bin = path.join(dir, "bin");
  fs.mkdirSync(bin);
  fs.symlinkSync(native, path.join(bin, "ballon_jaune"));
  const work = path.join(dir, "dossier");
  fs.mkdirSync(work);
  fs.writeFileSync(path.join(work, "ballon.BMP"), sample);
  try {
    for (const step of lesson.steps) {
      for (const { body } of step.blocks.filter((b) => b.info === "console")) {
        for (const chunk of body.split(/^(?=\$ )/m)) {
          const [command, ...shown] = chunk.replace(/\n$/, "").split("\n");
          const name = `${file}, step ${step.number}: ${command}`;
          if (!command.startsWith("$ ")) {
            report(name, "a console block must start with a command after \"$ \"");
            continue;
          }
          const r = spawnSync("sh", ["-c", command.slice(2)], { cwd: work, input: "\n", timeout: 60_000,
            env: { ...process.env, PATH: `${bin}:${process.env.PATH}`, LC_ALL: "C" } });
          const got = trimmed(r.stdout?.toString() ?? "");
          const want = trimmed(shown.join("\n"));
          report(name, r.error || r.status !== 0 ? `exit ${r.error ?? r.status}: ${r.stderr}` :
            got !== want ? `it prints\n${got}\nwhere the lesson shows\n${want}` : "");
        }
      }
    }
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// The page's words that a lesson quotes, «…» in French and "…" in English,
// must be the page's own (web/'s texts, a no-break space as a space). A
// quote with a number in it is the sample's own, made by the page.
const flat = (t) => t.replace(/\\u00a0|\\u202f|[\u00a0\u202f]/g, " ").replace(/\s+/g, " ");
const pageTexts = flat(fs.readdirSync(path.join(root, "web"), { recursive: true })
  .filter((f) => /\.(js|html)$/.test(f)).map((f) => fs.readFileSync(path.join(root, "web", f), "utf8")).join("\n"));
function unknownQuotes(text) {
  const prose = text.replace(/^```[\s\S]*?^```$/gm, "").replace(/`[^`\n]*`/g, "");
  const quotes = [...prose.matchAll(/«\s*([^»]+?)\s*»|"([^"]+)"/g)].map((m) => flat(m[1] ?? m[2]).trim());
  return quotes.filter((q) => !/\d/.test(q) && q !== "BM" && !pageTexts.includes(q));
}

const lessons = Object.fromEntries(Object.entries(LESSONS).map(([file, heading]) => [file, steps(file, heading)]));
const printed = trimmed(told(native, sample).stdout); // the page's console, as the native program prints it
for (const [file, lesson] of Object.entries(lessons)) {
  report(`${file} takes the sample ${WIDTH} pixels wide`, lesson.text.includes(`${WIDTH}\u00a0pixels de large`) ? "" :
    `it never names the button "${WIDTH}\u00a0pixels de large"`);
  report(`${file} numbers its steps from 1`, lesson.steps.every((s, i) => s.number === i + 1) && lesson.steps.length ? "" :
    `its steps are numbered ${lesson.steps.map((s) => s.number).join(", ") || "(none)"}`);
  const unknown_ = unknownQuotes(lesson.text);
  report(`${file} quotes the page's own words`, unknown_.length ? `the page never says ${unknown_.map((q) => `"${q}"`).join(", ")}` : "");
  const named = new Set(lesson.steps.flatMap((s) => [...s.exercises]));
  const missing = NUMEROS.filter((n) => !named.has(n));
  const unknown = [...named].filter((n) => !NUMEROS.includes(n));
  report(`${file} names every exercise, and no other`, missing.length || unknown.length ?
    `missing ${missing.join(", ") || "none"}, unknown ${unknown.join(", ") || "none"}` : "");
  for (const s of lesson.steps) {
    for (const b of s.blocks.filter((x) => x.info === "")) {
      report(`${file}, step ${s.number}: the page's console`, trimmed(b.body) === printed ? "" :
        `it shows\n${trimmed(b.body)}\nwhere the native program prints\n${printed}`);
    }
  }
  runConsoleBlocks(file, lesson);
}

// The same steps in both languages.
const [fr, en] = Object.values(lessons).map((l) => l.steps);
for (let k = 0; k < Math.max(fr.length, en.length); k++) {
  const [a, b] = [fr[k], en[k]];
  const name = `step ${k + 1} in both languages`;
  if (!a || !b) {
    report(name, `only ${a ? "docs/lecon.md" : "docs/lesson.md"} has it`);
    continue;
  }
  const blocks = (s) => JSON.stringify(s.blocks);
  const exercises = (s) => [...s.exercises].sort().join(", ");
  report(name, blocks(a) !== blocks(b) ? "its code blocks differ" :
    exercises(a) !== exercises(b) ? `it names exercises ${exercises(a)} in French, ${exercises(b)} in English` :
    a.numbers !== b.numbers ? `its numbers differ: ${a.numbers} in French, ${b.numbers} in English` : "");
}
end();
