// The section "Exercices" in the browser, with the keyboard alone: a sample
// taken from the section, which waits for "Lancer le programme"; one
// exercise of each kind answered once wrongly, then rightly: a number typed
// (the size), a byte chosen in the grid of "Tous les octets" (the first one
// set to 255), a choice (the copy's look) and the stepped run's state (after
// mettre_donnees_dans_tableau in "Pas à pas"). The right answers come from
// make_sample's file and the native program's console and copy; a wrong
// one must get its hint. And a teacher's link to one exercise, without
// hints.
import { sleep } from "./engines.mjs";
import { rowsKeepingBlue, told } from "../page/native_copy.mjs";

// Until fn(...a) in the page gives something truthy, within `step` ms
// (no element: Firefox's driver gives none back).
async function until(tab, what, step, fn, ...a) {
  tab.doing = `waiting for ${what}`;
  for (const end = Date.now() + step; ; await sleep(100)) {
    const got = await tab.run(fn, ...a);
    if (got) {
      tab.doing = "";
      return got;
    }
    if (Date.now() > end) throw new Error(`${what}: not so in ${step / 1000} s`);
  }
}

const focus = (tab, selector) => tab.run((s) => {
  document.querySelector(s)?.focus();
  return document.activeElement?.matches(s) ?? false;
}, selector);
// The text field `selector` emptied, then `text` typed into it.
async function typeInto(tab, selector, text) {
  await tab.run((s) => (document.querySelector(s).value = ""), selector);
  if (!await focus(tab, selector)) throw new Error(`${selector} takes no focus`);
  await tab.type(text);
}
// Enter on a button, and the verdict that follows in `verdict`, once it
// differs from `before`: { classes, text }.
async function press(tab, selector, verdict, step, before = "") {
  if (!await focus(tab, selector)) throw new Error(`${selector} takes no focus`);
  await tab.key("Enter");
  return until(tab, `a verdict in ${verdict}`, step, (v, b) => {
    const e = document.querySelector(v);
    return e && e.textContent !== "" && e.textContent !== b && { classes: e.className, text: e.textContent,
      live: e.getAttribute("role") };
  }, verdict, before);
}
// Where the focus has left the section once what it was on is gone.
async function focusKept(tab, after) {
  const where = await tab.run(() => (document.getElementById("exercices").contains(document.activeElement) ? "" :
    document.activeElement?.outerHTML.slice(0, 60) ?? "nothing"));
  return where ? [`after ${after}, the focus is on ${where}, out of the section`] : [];
}

// A failure where the verdict is not `kind` ("juste", "faux"...) or lacks `words`.
function judged(d, what, got, kind, words) {
  if (!got.classes.split(" ").includes(kind)) d.push(`${what}: "${got.text}" (${got.classes}), not ${kind}`);
  else if (words && !got.text.includes(words)) d.push(`${what}: "${got.text}" does not say "${words}"`);
  if (got.live !== "status") d.push(`${what}: the verdict is in no live region`);
}

// o: { native, sample (make_sample's 161 x 200 file), settled, step, shot
// (where to save a screenshot of exercise 5, answered) }.
export async function exercisesByKeyboard(tab, o) {
  const d = [];
  const { step } = o;
  const b = o.sample;
  const want = told(o.native, b);
  if (!await focus(tab, "#exercices-ouvrir")) return ["the button that opens the exercises takes no focus"];
  await tab.key("Enter");
  const sample = '#exercices button.echantillon[data-largeur="161"]';
  await until(tab, "the samples in the section", step, (s) => document.querySelector(s) !== null, sample);
  await focus(tab, sample);
  await tab.key("Enter");
  // Asked before it shows: the file's bytes, no run.
  await until(tab, "the page to wait for the program", step, () =>
    document.getElementById("statut").textContent.includes("attend le programme") && document.querySelector('#octets [role="grid"]') !== null);
  const early = await tab.run(() => ({ console: document.getElementById("console").textContent,
    changed: document.querySelectorAll("#octets .change").length }));
  if (early.console !== "" || early.changed > 0) d.push(`before the run, the console says "${early.console}" and ${early.changed} bytes are changed`);
  d.push(...await focusKept(tab, "the sample taken from the section"));

  await typeInto(tab, "#ex-1-taille", String(b.readUInt32BE(2)));
  let v = await press(tab, "#ex-1-verifier", "#ex-1-verdict", step);
  judged(d, "the size read big-endian", v, "faux", "petit-boutiste");
  await typeInto(tab, "#ex-1-taille", String(want.size));
  judged(d, "the size the native program prints", await press(tab, "#ex-1-verifier", "#ex-1-verdict", step, v.text), "juste");

  // The byte: "Aller à l'octet" to the offset, then a right arrow in the grid.
  await typeInto(tab, "#aller-octet", String(want.offset));
  await tab.key("Enter");
  await until(tab, `byte ${want.offset} chosen`, step, (n) => document.getElementById("ex-4-octet").textContent === `l'octet ${n}`, want.offset);
  v = await press(tab, "#ex-4-verifier", "#ex-4-verdict", step);
  judged(d, "the first byte of the first group", v, "faux", "premier octet du premier groupe");
  await typeInto(tab, "#aller-octet", String(want.offset));
  await tab.key("Enter");
  await until(tab, "the focus in the grid", step, () => document.activeElement?.getAttribute("role") === "gridcell");
  await tab.key("ArrowRight");
  await until(tab, `byte ${want.offset + 1} chosen`, step, (n) => document.getElementById("ex-4-octet").textContent === `l'octet ${n}`,
    want.offset + 1);
  // Nor does the chosen byte tell its group before the run.
  const described = await until(tab, `byte ${want.offset + 1} described`, step, (n) => {
    const t = document.getElementById("octet-choisi").textContent;
    return t.includes(`Position${n} (`) && t;
  }, want.offset + 1);
  if (!described.includes("aura tourné") || described.includes("met à 255") || described.includes("copie vide"))
    d.push(`before the run, "L'octet choisi" says: ${described}`);
  judged(d, "the byte that the native copy sets first", await press(tab, "#ex-4-verifier", "#ex-4-verdict", step, v.text), "juste");

  // The look: Space on "jaune", then an arrow to "rayée" and the rows.
  await focus(tab, "#ex-5-aspect-0");
  await tab.key("Space");
  v = await press(tab, "#ex-5-verifier", "#ex-5-verdict", step);
  judged(d, "a yellow copy", v, "faux", "Le remplissage compte aussi");
  await focus(tab, "#ex-5-aspect-0");
  await tab.key("ArrowRight");
  await typeInto(tab, "#ex-5-lignes", rowsKeepingBlue(b, want.copy).slice(0, 3).join(", "));
  judged(d, "the rows that keep their blue in the native copy", await press(tab, "#ex-5-verifier", "#ex-5-verdict", step, v.text), "juste");

  // The program, then the stepped state: predicted, then checked as the stage runs.
  await focus(tab, "#exercices-lancer");
  await tab.key("Enter");
  await o.settled(tab, "ballon.BMP");
  d.push(...await focusKept(tab, '"Lancer le programme"'));
  const log = await tab.run(() => document.getElementById("console").textContent);
  if (log !== want.stdout) d.push(`after "Lancer le programme", the console ${JSON.stringify(log)}, not the native ${JSON.stringify(want.stdout)}`);
  await until(tab, '"Pas à pas" ready', step, () => !document.getElementById("pas-suivant").disabled);
  await typeInto(tab, "#ex-6a-taillefichier", String(b.readUInt32BE(2)));
  await typeInto(tab, "#ex-6a-offset", String(want.offset));
  v = await press(tab, "#ex-6a-verifier", "#ex-6a-verdict", step);
  judged(d, "the state predicted before its stage", v, "attente", "mettre_donnees_dans_tableau");
  await focus(tab, "#pas-suivant");
  await tab.key("Enter");
  v = await until(tab, "the prediction judged once the stage has run", step, (t) => {
    const e = document.getElementById("ex-6a-verdict");
    return e.textContent !== t && { classes: e.className, text: e.textContent, live: e.getAttribute("role") };
  }, v.text);
  judged(d, "taillefichier read big-endian, once the stage has run", v, "faux", "petit-boutiste");
  await typeInto(tab, "#ex-6a-taillefichier", String(want.size));
  judged(d, "the state that the stage left", await press(tab, "#ex-6a-verifier", "#ex-6a-verdict", step, v.text), "juste");
  if (o.shot) await tab.screenshotOf("#exercice-5", o.shot);
  return d;
}

// A link to exercise 3 without hints: that exercise alone, the samples
// offered, a wrong answer said wrong with no hint, and the answer on demand;
// other links then keep what was typed.
export async function linkToOne(tab, o) {
  const d = [];
  const shown = await until(tab, "the exercise of the link", o.step, () => document.getElementById("exercice-3") === null &&
    document.querySelector("#exercices button.echantillon") && [...document.querySelectorAll("#exercices p")].map((p) => p.textContent));
  if (!shown.some((t) => t.startsWith("Sans indices"))) d.push(`the section does not say that it gives no hints: ${shown.join(" | ")}`);
  await tab.clickAt('#exercices button.echantillon[data-largeur="163"]', 0.5, 0.5);
  const which = await until(tab, "the exercise of the link on the sample", o.step, () =>
    document.getElementById("ex-3-remplissage") && [...document.querySelectorAll("#exercices .exercice")].filter((e) => !e.hidden)
      .map((e) => e.id));
  if (which.join() !== "exercice-3") d.push(`the link shows ${which.join(", ")}, not exercise 3 alone`);
  await typeInto(tab, "#ex-3-remplissage", "0");
  const v = await press(tab, "#ex-3-verifier", "#ex-3-verdict", o.step);
  judged(d, "no padding, without hints", v, "faux");
  if (v.text.includes("rangée sur un multiple de 4")) d.push(`a hint all the same: "${v.text}"`);
  await focus(tab, "#ex-3-voir");
  await tab.key("Enter");
  const answer = await until(tab, "the answer", o.step, () => !document.getElementById("ex-3-reponse").hidden &&
    document.getElementById("ex-3-reponse").textContent);
  if (!answer.startsWith("3\u00a0octets")) d.push(`"Voir la réponse" says "${answer}"`);
  // Another link: that exercise alone, the focus on it; then back, with
  // hints: the answer typed and its verdict are still there.
  await tab.run(() => (location.hash = "#exercice=5"));
  const other = await until(tab, "exercise 5 alone", o.step, () => document.getElementById("exercice-3").hidden &&
    !document.getElementById("exercice-5").hidden && (document.activeElement?.closest(".exercice")?.id ?? "elsewhere"));
  if (other !== "exercice-5") d.push(`after the link to exercise 5, the focus is in ${other}`);
  await tab.run(() => (location.hash = "#exercice=3"));
  const kept = await until(tab, "exercise 3 again, with hints", o.step, () => !document.getElementById("exercice-3").hidden &&
    ![...document.querySelectorAll("#exercices p")].some((p) => p.textContent.startsWith("Sans indices")) &&
    { value: document.getElementById("ex-3-remplissage").value, verdict: document.getElementById("ex-3-verdict").textContent });
  if (kept.value !== "0" || kept.verdict !== v.text) d.push(`back on exercise 3, the answer is "${kept.value}" and the verdict "${kept.verdict}"`);
  return d;
}
