// "Vérifier ma copie" in the browser, with the keyboard alone: the sample
// 161 pixels wide taken, the task "cyan" chosen among the tasks by the
// arrows, then a right copy and a wrong one chosen in the section's file
// input. The right copy is worked out here from make_sample's file, the
// first two bytes of each group from the offset set to 255; the wrong one
// has one byte more changed, which the verdict must name.
import fs from "node:fs";
import path from "node:path";
import { sleep } from "./engines.mjs";

// The cyan copy of a 24-bit picture of no more bytes than it declares.
function cyan(bytes) {
  const copy = Buffer.from(bytes);
  for (let i = copy.readUInt32LE(10); i < copy.length; i += 3) {
    copy[i] = 255;
    if (i + 1 < copy.length) copy[i + 1] = 255;
  }
  return copy;
}

async function verdictAfter(tab, before, step) {
  tab.doing = "waiting for the verdict of \"Vérifier ma copie\"";
  let v;
  for (const end = Date.now() + step; Date.now() < end; await sleep(100)) {
    v = await tab.run(() => {
      const e = document.getElementById("ma-copie-verdict");
      return { text: e.textContent, classes: e.className, live: e.getAttribute("role"),
        files: [...document.getElementById("ma-copie-fichier").files].map((f) => `${f.name} (${f.size})`).join(", ") };
    });
    if (v.text && v.text !== before) return v;
  }
  throw new Error(`no new verdict in ${step / 1000} s: it says "${v?.text}", the input holds "${v?.files}"`);
}

// o: { sample (make_sample's 161 x 200 file), dir (for the copies), settled, step }.
export async function copiesChecked(tab, o) {
  const d = [];
  const right = path.join(o.dir, "droite", "ballon_jaune.BMP");
  const wrong = path.join(o.dir, "fausse", "ballon_jaune.BMP");
  const good = cyan(o.sample);
  const bad = Buffer.from(good);
  const k = 54 + 484 + 3 * 3 + 2; // file row 1, column 3, red: row 198 as seen
  bad[k] = 0x12;
  for (const [file, bytes] of [[right, good], [wrong, bad]]) {
    fs.mkdirSync(path.dirname(file), { recursive: true });
    fs.writeFileSync(file, bytes);
  }
  await tab.run(() => document.querySelector('#echantillons button[data-largeur="161"]').focus());
  await tab.key("Enter");
  await o.settled(tab, "ballon.BMP");
  // The arrows among the tasks, to the first: "cyan".
  await tab.run(() => document.getElementById("ma-copie-tache-1").focus());
  await tab.key("ArrowUp");
  const task = await tab.run(() => document.querySelector('input[name="ma-copie-tache"]:checked')?.value);
  if (task !== "cyan") d.push(`the arrow chose the task "${task}"`);
  await tab.run(() => document.getElementById("ma-copie-fichier").focus());
  await tab.chooseWithKeyboard(right);
  let v = await verdictAfter(tab, "", o.step);
  if (!v.classes.includes("juste") || !v.text.startsWith("C'est juste")) d.push(`the right copy: "${v.text}"`);
  if (v.live !== "status") d.push("the verdict is in no live region");
  await tab.run(() => document.getElementById("ma-copie-fichier").focus());
  await tab.chooseWithKeyboard(wrong);
  v = await verdictAfter(tab, v.text, o.step);
  const words = [`l'octet ${k}`, "pixel ligne 198, colonne 3, rouge", "0x12", "0xFF"];
  const missing = words.filter((w) => !v.text.includes(w));
  if (!v.classes.includes("faux") || missing.length) d.push(`the wrong copy: "${v.text}" lacks ${missing.join(", ")}`);
  return d;
}
