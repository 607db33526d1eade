// The browser test's checks of the section "Pas à pas": a case stepped to
// its end with the keyboard, its state table after every stage held against
// what the fixture's bytes give (tests/page/pas_a_pas.mjs), its console and
// download against the native program's, the source shown as main.cpp is
// and the stage marked in it, and axe-core after every step; "Recommencer"
// and a new choice, which end a stepped run. Each check gives its failures as one string, "" for none.
import fs from "node:fs";
import { sleep } from "./engines.mjs";
import { STAGES, wanted } from "../page/pas_a_pas.mjs";
import { typography } from "../page/textes.mjs";

// Polls `fn` in the page until it gives a truthy value, which it returns.
async function until(tab, what, timeout, fn, ...args) {
  const end = Date.now() + timeout;
  tab.doing = `in "Pas à pas", waiting for: ${what}`;
  for (;;) {
    const got = await tab.run(fn, ...args);
    if (got) {
      tab.doing = "";
      return got;
    }
    if (Date.now() > end) throw new Error(`${what}: not so after ${timeout / 1000} s`);
    await sleep(100);
  }
}

// The section as it stands: its status, its buttons, the lines marked with
// a sign, the state table, the console and what it holds back, the copy.
function section(tab) {
  return tab.run(async () => {
    const par = (id) => document.getElementById(id);
    const table = par("pas-contenu").querySelector("table");
    const rows = table ? [...table.tBodies[0].rows].map((r) => [...r.cells].map((c) => c.textContent)) : [];
    const link = par("pas-copie").querySelector("a[download]");
    let copy = null;
    if (link) {
      const bytes = await (await fetch(link.href)).arrayBuffer();
      const digest = [...new Uint8Array(await crypto.subtle.digest("SHA-256", bytes))].map((x) => x.toString(16).padStart(2, "0")).join("");
      copy = { name: link.getAttribute("download"), size: bytes.byteLength, sha256: digest };
    }
    return {
      status: par("pas-statut").textContent,
      disabled: ["pas-suivant", "pas-tout", "pas-recommencer"].map((id) => par(id).disabled),
      focused: document.activeElement.id,
      signs: [...par("pas-source").querySelectorAll("mark")].filter((m) => m.querySelector(".signe").textContent === "▶")
        .map((m) => m.lastChild.textContent),
      listing: [...par("pas-source").children].map((l) => [l.querySelector(".numero").textContent, l.lastChild.textContent]),
      rows,
      log: par("pas-console").textContent,
      held: par("pas-attente").textContent,
      copyText: par("pas-copie").textContent,
      copy,
      contenu: par("pas-contenu").textContent,
    };
  });
}

// What the table says, in the terms of wanted().
function fromTable(rows) {
  const v = Object.fromEntries(rows.map(([name, , value]) => [name, value]));
  const address = (s) => /^0x[0-9a-f]+(\s|$)/.test(s ?? "");
  const bytes = (s) => Buffer.from(s.replaceAll(" ", ""), "hex");
  const shown = /^0x[0-9a-f]+\u00a0: ([0-9A-F ]+?)( …)?$/.exec(v.filecontent ?? "");
  return {
    streams: [address(v.orgBMPfile), address(v.blueBMPfile)],
    header: bytes(v.fileheader ?? ""),
    size: Number(v.taillefichier),
    offset: Number(v.offset),
    buffer: address(v.filecontent),
    head: shown ? bytes(shown[1]) : / vaut 0\u00a0/.test(v.filecontent) ? Buffer.alloc(0) : null,
  };
}

const hex = (b) => (b === null ? "null" : b.toString("hex"));

// Every difference between the section after STAGES[k] and what it must show.
function differences(got, want, k) {
  const d = [];
  const at = `after ${STAGES[k]}`;
  if (!got.status.startsWith(`Étape ${k + 1} sur ${STAGES.length}\u00a0: ${STAGES[k]} a tourné.`)) d.push(`${at}: status "${got.status}"`);
  const signs = [new RegExp(`^(void|int) ${STAGES[k]}\\(\\)$`), new RegExp(`^ +${STAGES[k]}\\(\\);$`)];
  if (got.signs.length !== 2 || !signs.every((s, i) => s.test(got.signs[i]))) d.push(`${at}: the lines marked are ${JSON.stringify(got.signs)}`);
  const t = fromTable(got.rows);
  for (const key of ["streams", "size", "offset", "buffer"])
    if (JSON.stringify(t[key]) !== JSON.stringify(want[key])) d.push(`${at}: ${key} ${JSON.stringify(t[key])}, want ${JSON.stringify(want[key])}`);
  for (const key of ["header", "head"]) if (hex(t[key]) !== hex(want[key])) d.push(`${at}: ${key} ${hex(t[key])}, want ${hex(want[key])}`);
  if (got.log !== want.stdout) d.push(`${at}: console ${JSON.stringify(got.log)}, want ${JSON.stringify(want.stdout)}`);
  if (want.pending ? !got.held.includes(`«\u00a0${want.pending}\u00a0»`) : got.held !== "")
    d.push(`${at}: beside the console "${got.held}", where the program holds ${JSON.stringify(want.pending)}`);
  // French typography in the section's own words.
  const typo = typography([got.status, got.contenu, got.held, got.copyText].join("\n"));
  if (typo) d.push(`${at}: a plain space where French wants a non-breaking one: "${typo}"`);
  return d;
}

// The listing must be main.cpp, line for line, each with its number: its
// first line that differs.
const MAIN = fs.readFileSync(new URL("../../main.cpp", import.meta.url), "utf8").replace(/\n$/, "").split("\n");
function sourceShown(listing) {
  const k = MAIN.findIndex((line, i) => JSON.stringify(listing[i]) !== JSON.stringify([String(i + 1), line]));
  if (k < 0 && listing.length === MAIN.length) return [];
  const at = k < 0 ? MAIN.length : k;
  return [`the listing's line ${at + 1} is ${JSON.stringify(listing[at] ?? "(nothing)")}, not main.cpp's ${JSON.stringify(MAIN[at] ?? "(nothing)")}`];
}

// What the end of a run must show: the native program's console, its copy
// offered as after a plain run, the focus on "Recommencer".
function atTheEnd(got, c) {
  const d = [];
  if (got.log !== c.want.stdout) d.push(`console ${JSON.stringify(got.log)}, want ${JSON.stringify(c.want.stdout)}`);
  if (c.want.copy.size === 0) {
    if (got.copy || got.copyText !== "Le programme a écrit une copie vide (0\u00a0octet)\u00a0: il n'y a rien à télécharger.")
      d.push(`"${got.copyText}" for an empty copy`);
  } else if (!got.copy || got.copy.name !== "ballon_jaune.BMP" || got.copy.sha256 !== c.want.copy.sha256) {
    d.push(`the download (${JSON.stringify(got.copy)}) is not the native ballon_jaune.BMP of ${c.want.copy.size} bytes`);
  }
  if (JSON.stringify(got.disabled) !== "[true,true,false]") d.push(`buttons disabled at the end: ${got.disabled}`);
  if (got.focused !== "pas-recommencer") d.push(`the focus is on "${got.focused}", not on "Recommencer"`);
  return d;
}

const ready = (tab, file, timeout) => until(tab, `"Pas à pas" ready for ${file}`, timeout, (name) =>
  !document.getElementById("pas-suivant").disabled && document.getElementById("pas-contenu").textContent.includes(name), file);
const stageDone = (tab, k, timeout) => until(tab, `stage ${k + 1} done`, timeout, (text) =>
  document.getElementById("pas-statut").textContent.startsWith(text), `Étape ${k + 1} sur`);
const focus = (tab, id) => tab.run((x) => document.getElementById(x).focus(), id);

// The case chosen (o.choose, which waits for its plain run), then stepped to
// its end with Enter on "Étape suivante", checked after every stage, and
// axe-core (o.axe) run each time. o.shot, if given: after which stage a
// screenshot of the section goes to that file.
export async function stepThrough(tab, c, o) {
  await o.choose(tab, c);
  await ready(tab, c.file, o.step);
  const want = wanted(c, c.want);
  const d = [];
  const before = await section(tab);
  if (before.rows.length || before.log || JSON.stringify(before.disabled) !== "[false,false,true]")
    d.push(`before the first step: ${before.rows.length} rows, console "${before.log}", disabled ${before.disabled}`);
  d.push(...sourceShown(before.listing));
  await focus(tab, "pas-suivant");
  for (let k = 0; k < STAGES.length; k++) {
    await tab.key("Enter");
    await stageDone(tab, k, o.step);
    const got = await section(tab);
    d.push(...differences(got, want[k + 1], k));
    if (k === STAGES.length - 1) d.push(...atTheEnd(got, c));
    const violations = await o.axe(tab);
    if (violations) d.push(`after ${STAGES[k]}: axe-core ${violations}`);
    if (o.shot?.after === STAGES[k]) await tab.screenshotOf("#pas-a-pas", o.shot.file);
  }
  return d.join("; ");
}

// After a run stepped to its end: "Recommencer" goes back to before the
// first stage, and "Tout exécuter" (Space) runs a new program to the end,
// its bytes handed to it anew where the worker may not read the file.
export async function restart(tab, c, o) {
  await tab.key("Enter"); // the focus is on "Recommencer"
  await until(tab, "back before the first stage", o.step, () => document.getElementById("pas-statut").textContent === "");
  const back = await section(tab);
  const d = [];
  if (back.rows.length || back.log || back.copy || back.status || JSON.stringify(back.disabled) !== "[false,false,true]")
    d.push(`after "Recommencer": ${back.rows.length} rows, console "${back.log}", status "${back.status}", disabled ${back.disabled}`);
  await focus(tab, "pas-tout");
  await tab.key("Space");
  await stageDone(tab, STAGES.length - 1, o.step);
  d.push(...atTheEnd(await section(tab), c));
  return d.join("; ");
}

// A new choice during a stepped run ends it: once the new file's plain run
// is over, the section is ready for it, and its first stage is the new
// file's.
export async function newChoice(tab, first, second, o) {
  await o.choose(tab, first);
  await ready(tab, first.file, o.step);
  await tab.run(() => document.getElementById("pas-suivant").click());
  await stageDone(tab, 0, o.step);
  await o.choose(tab, second);
  await ready(tab, second.file, o.step);
  const d = [];
  const fresh = await section(tab);
  if (fresh.rows.length || fresh.log || fresh.status) d.push(`the first file's run still shows: "${fresh.status}", console "${fresh.log}"`);
  await tab.run(() => document.getElementById("pas-suivant").click());
  await stageDone(tab, 0, o.step);
  const t = fromTable((await section(tab)).rows);
  const want = wanted(second, second.want)[1];
  if (t.size !== want.size || hex(t.header) !== hex(want.header)) d.push(`the first stage read size ${t.size}, header ${hex(t.header)}`);
  return d.join("; ");
}
