// The page's samples in the browser: each of the four sample buttons
// pressed in turn (two with the keyboard), the sample offered for download
// must be the native make_sample's file byte for byte, and the run on it
// what the native program gives on those bytes, as for a chosen file; a file
// chosen after them takes the sample's link away and releases its blob: URL.
import { createHash } from "node:crypto";
import { sleep } from "./engines.mjs";
import { nativeSample } from "../page/native_copy.mjs";
import { runNative } from "../page/section.mjs";
import { typography } from "../page/textes.mjs";

// The widths that the page offers, 200 pixels high: 0, 1, 2 and 3 bytes of
// padding a row. How each is pressed: a click, or the focus and a key.
const SAMPLES = [
  { width: 160, press: "click" },
  { width: 161, press: "Enter" },
  { width: 162, press: "click" },
  { width: 163, press: "Space" },
];

const sha256 = (b) => createHash("sha256").update(b).digest("hex");

// What the page offers for a sample: its buttons below the file chooser,
// and the link of #exemple with the bytes at its blob: URL.
const offered = (tab) => tab.run(async () => {
  const buttons = [...document.querySelectorAll("#echantillons button.echantillon")]
    .map((b) => ({ width: b.dataset.largeur, type: b.getAttribute("type") }));
  const row = document.getElementById("echantillons").textContent;
  const links = document.querySelectorAll("#exemple a[download]");
  if (links.length !== 1) return { buttons, row, links: links.length };
  const bytes = new Uint8Array(await (await fetch(links[0].href)).arrayBuffer());
  const digest = [...new Uint8Array(await crypto.subtle.digest("SHA-256", bytes))].map((x) => x.toString(16).padStart(2, "0")).join("");
  return { buttons, row, links: 1, href: links[0].href, download: links[0].getAttribute("download"), text: links[0].textContent,
    size: bytes.length, sha256: digest };
});

// Until the page offers a sample's link other than `before`: the sample's
// run has started then, as the page offers it first.
async function newLink(tab, before, step) {
  tab.doing = "waiting for the sample's link";
  for (const end = Date.now() + step; Date.now() < end; await sleep(100)) {
    const href = await tab.run(() => document.querySelector("#exemple a[download]")?.href ?? null);
    if (href && href !== before) return;
  }
  throw new Error(`no new link to the sample in ${step / 1000} s`);
}

// The check, in one tab. o: { makeSample, native, after (a fixture to choose
// after the samples), choose, settled, shown, differences, explained,
// released, step }. Its failures, as strings.
export async function samplesTaken(tab, o) {
  const d = [];
  const { buttons } = await offered(tab);
  const widths = buttons.map((b) => Number(b.width));
  if (String(widths) !== String(SAMPLES.map((s) => s.width))) d.push(`the sample buttons are for widths ${widths}`);
  for (const b of buttons.filter((x) => x.type !== "button")) d.push(`the sample ${b.width}'s button is of type "${b.type}"`);
  let before = null;
  for (const { width, press } of SAMPLES) {
    const bytes = nativeSample(o.makeSample, width);
    const c = { name: `sample ${width}`, file: "ballon.BMP", bytes };
    c.want = runNative(o.native, c);
    const selector = `#echantillons button.echantillon[data-largeur="${width}"]`;
    await tab.run(() => Object.assign(window.ballonTest, { etats: [], avances: [] }));
    tab.doing = `pressing the sample ${width}`;
    if (press === "click") await tab.clickAt(selector, 0.5, 0.5);
    else {
      const focused = await tab.run((s) => {
        document.querySelector(s)?.focus();
        return document.activeElement.matches(s);
      }, selector);
      if (!focused) {
        d.push(`the sample ${width}'s button takes no focus`);
        continue;
      }
      await tab.key(press);
    }
    await newLink(tab, before, o.step);
    await o.settled(tab, c.file);
    const got = await offered(tab);
    before = got.href;
    const at = (x) => `sample ${width} (${press}): ${x}`;
    if (got.download !== "ballon.BMP") d.push(at(`the link downloads "${got.download}", not ballon.BMP`));
    if (got.sha256 !== sha256(bytes)) d.push(at(`its ${got.size} bytes differ from the native make_sample's ${bytes.length}`));
    const typo = typography(`${got.row}\n${got.text}`);
    if (typo) d.push(at(`a plain space where French wants a non-breaking one: "${typo}"`));
    const run = await o.shown(tab);
    d.push(...[...o.differences(run, c.want, c), ...o.explained(run, c)].map(at));
  }
  // A chosen file: the sample's link goes, its blob: URL released.
  o.released.add(before);
  await o.choose(tab, o.after);
  const left = await tab.run(() => document.querySelectorAll("#exemple a").length);
  if (left) d.push(`after a chosen file, ${left} links to the sample are left`);
  const old = await tab.run((href) => fetch(href).then(() => "still there", () => "released"), before);
  if (old !== "released") d.push("after a chosen file, the sample's blob: URL is still there");
  return d;
}
