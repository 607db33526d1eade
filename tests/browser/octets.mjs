// The browser test's checks of the section "Tous les octets", each taking
// the tab (tests/browser/engines.mjs) and the case: what the grid shows
// after a run, a click on a known pixel of each picture, the keyboard to the
// last byte and back, and the cells in the document on a large picture.
// Each gives its differences, empty where there is none. The expected
// offsets come from the fixtures' own layout; the words on why there is no
// copy are the page's own, which tests/page/octets_mots_test.mjs holds.
import { sansCopie } from "../../web/octets/description_des_octets.js";

const LINE = 16;
const MOST_CELLS = 2000;

// The grid as it stands: its rows and columns, the cells in the document
// (of the grid and of every table), each byte's cell drawn as [offset,
// half, its text], what the section says first, and how many cells are
// still being read.
function gridNow(tab) {
  return tab.run(() => {
    const grid = document.querySelector('#octets [role="grid"]');
    return {
      rows: grid && Number(grid.getAttribute("aria-rowcount")),
      columns: grid && Number(grid.getAttribute("aria-colcount")),
      cells: document.querySelectorAll('[role="gridcell"], [role="rowheader"], [role="columnheader"], td, th').length,
      drawn: [...document.querySelectorAll('#octets [role="gridcell"]')].map((e) => [Number(e.dataset.octet), e.dataset.moitie, e.firstChild.textContent]),
      first: document.querySelector("#octets-contenu > p")?.textContent,
      waiting: document.querySelectorAll("#octets .en-lecture").length,
    };
  });
}

const hex = (bytes) => [...bytes].map((b) => b.toString(16).toUpperCase().padStart(2, "0"));

// Waits until no cell in sight is still being read.
async function read(tab) {
  for (const end = Date.now() + 30_000; ; await new Promise((r) => setTimeout(r, 50))) {
    const g = await gridNow(tab);
    if (g.waiting === 0) return g;
    if (Date.now() > end) throw new Error(`${g.waiting} cells of the grid still being read after 30 s`);
  }
}

// After the run on case `c`: one row a line of the file, and of its copy
// where the page holds one; each byte drawn as the file and the native
// program's copy have it (its first bytes: the grid shows its first lines),
// "–" where one has none; or the section's words on why there is no copy;
// and no more cells than MOST_CELLS.
export async function gridShown(tab, c, { kept = true } = {}) {
  const g = await read(tab);
  const d = [];
  const withCopy = kept && c.want.copy.size > 0;
  const total = withCopy ? Math.max(c.bytes.length, c.want.copy.size) : c.bytes.length;
  const noCopy = sansCopie({ texte: c.want.stdout, tailleFichier: c.bytes.length, tailleCopie: c.want.copy.size, gardee: kept });
  if (total === 0) return g.rows === null ? [] : ["a grid for an empty file"];
  if (g.rows !== Math.ceil(total / LINE) + 2) d.push(`the grid has ${g.rows} rows, want ${Math.ceil(total / LINE) + 2} for ${total} bytes`);
  if (g.columns !== (withCopy ? 33 : 17)) d.push(`the grid has ${g.columns} columns`);
  const { head } = c.want.copy;
  const want = (o, half) => {
    const [bytes, size] = half === "avant" ? [c.bytes, c.bytes.length] : [head, c.want.copy.size];
    return o >= size ? "–" : o < bytes.length ? hex([bytes[o]])[0] : null;
  };
  const wrong = g.drawn.filter(([o, half, text]) => o >= total || (half === "apres" && !withCopy) ||
    (want(o, half) !== null && text !== want(o, half)));
  if (wrong.length) d.push(`${wrong.length} cells drawn wrong, the first byte ${wrong[0][0]} (${wrong[0][1]}) as "${wrong[0][2]}"`);
  const lines = new Set(g.drawn.map(([o]) => Math.floor(o / LINE)));
  if (!lines.has(0) || (total <= 8 * LINE && lines.size !== Math.ceil(total / LINE))) d.push(`lines drawn: ${[...lines].join(" ")}`);
  if (noCopy !== null && g.first !== noCopy) d.push(`the section says "${g.first}", not "${noCopy}"`);
  if (g.cells > MOST_CELLS) d.push(`${g.cells} cells in the document`);
  return d;
}

// What is chosen: the bytes selected in the file's half, the focused cell's
// byte and name, and the words of #octet-choisi.
const chosen = (tab) => tab.run(() => ({
  selected: [...document.querySelectorAll('[role="gridcell"][data-moitie="avant"][aria-selected="true"]')].map((e) => Number(e.dataset.octet))
    .sort((a, b) => a - b),
  focused: document.activeElement?.dataset?.octet === undefined ? null : Number(document.activeElement.dataset.octet),
  name: document.activeElement?.querySelector(".nom")?.textContent,
  said: document.getElementById("octet-choisi")?.textContent ?? "",
  inGrid: Boolean(document.activeElement?.closest('[role="grid"]')),
}));

async function until(tab, test, what) {
  for (const end = Date.now() + 30_000; ; await new Promise((r) => setTimeout(r, 50))) {
    const now = await chosen(tab);
    if (test(now)) return now;
    if (Date.now() > end) throw new Error(`${what}: not so after 30 s (${JSON.stringify(now)})`);
  }
}

// A click at the centre of pixel (x, y), row 0 at the top, of a 24-bit
// picture `width` x `height` stored bottom up, on each picture, then an
// arrow to the pixel on its left: its three bytes selected, and named.
export async function pixelsClicked(tab, { width, height }, [x, y]) {
  const row = Math.ceil((width * 3) / 4) * 4;
  const bytesOf = (x, y) => { const at = 54 + (height - 1 - y) * row + 3 * x; return [at, at + 1, at + 2]; };
  const d = [];
  const check = async (what, [px, py]) => {
    const want = bytesOf(px, py);
    const got = await until(tab, (n) => n.selected.join() === want.join() && n.said.includes(`ligne ${py}, colonne ${px}`), what)
      .catch((e) => (d.push(e.message), null));
    if (got && !got.said.includes(`octets ${want[0]}–${want[2]}`)) d.push(`${what}: #octet-choisi says "${got.said.slice(0, 120)}"`);
  };
  for (const picture of ["#image-originale canvas", "#image-copie canvas"]) {
    await tab.clickAt(picture, (x + 0.5) / width, (y + 0.5) / height);
    await check(`a click on pixel (${x}, ${y}) of ${picture}`, [x, y]);
  }
  await tab.key("ArrowLeft");
  await check("then the left arrow", [x - 1, y]);
  return d;
}

// With the focus in the grid, Ctrl+End reaches the last of `total` bytes
// and Ctrl+Home the first; "Aller à l'octet" with 0x36 the 55th; a Tab
// leaves the grid.
export async function keyboardThrough(tab, total) {
  const d = [];
  const reach = async (key, want) => {
    await tab.key(key);
    const got = await until(tab, (n) => n.focused === want && n.inGrid, `${key} to byte ${want}`).catch((e) => (d.push(e.message), null));
    if (got && !got.name?.startsWith(`octet ${want} (0x${want.toString(16).toUpperCase().padStart(2, "0")}), `))
      d.push(`the cell of byte ${want} is named "${got.name}"`);
  };
  await tab.clickAt('[role="gridcell"][data-octet="1"][data-moitie="avant"]', 0.5, 0.5);
  await reach("Control+End", total - 1);
  await reach("Control+Home", 0);
  await tab.key("Tab");
  if ((await chosen(tab)).inGrid) d.push("Tab stays in the grid");
  await tab.run(() => {
    const field = document.getElementById("aller-octet");
    field.value = "0x36";
    field.focus();
  });
  await reach("Enter", 54);
  return d;
}

// On a large picture: no more than MOST_CELLS cells, at its start, in its
// middle and at its end; the scroll's middle shows the file's, within 1 %.
export async function fewCells(tab, total) {
  const d = [];
  const count = async (where) => {
    const g = await read(tab);
    if (g.cells > MOST_CELLS) d.push(`${g.cells} cells in the document ${where}`);
    return g;
  };
  await count("at the start");
  // Once the scroll has been taken in: the grid's own listener comes first.
  await tab.run(() => new Promise((resolve) => {
    const body = document.querySelector("#octets .grille-corps");
    body.addEventListener("scroll", resolve, { once: true });
    body.scrollTop = (body.scrollHeight - body.clientHeight) / 2;
  }));
  const middle = await count("in the middle");
  const lines = Math.ceil(total / LINE);
  if (!middle.drawn.some(([o]) => Math.abs(Math.floor(o / LINE) - lines / 2) < lines / 100))
    d.push(`the scroll's middle shows bytes ${Math.min(...middle.drawn.map(([o]) => o))} on, of ${total}`);
  await tab.run(() => document.querySelector('#octets [role="gridcell"][tabindex="0"]').focus());
  await tab.key("Control+End");
  await until(tab, (n) => n.focused === total - 1, "Control+End").catch((e) => d.push(e.message));
  await count("at the end");
  return d;
}

// The buttons of the explanation's tables: the field "taille du fichier"
// (bytes 2 to 5) and the first group from the offset `start`, each selected
// in the grid with the focus on its first byte.
export async function fieldsChosen(tab, start) {
  const d = [];
  for (const [button, want] of [["2–5", [2, 3, 4, 5]], ["1", [start, start + 1, start + 2]]]) {
    await tab.run((text) => {
      const b = [...document.querySelectorAll("#explication-contenu button.vers-octets")].find((x) => x.textContent === text);
      b.dataset.test = "choisir";
    }, button);
    await tab.clickAt('[data-test="choisir"]', 0.5, 0.5);
    await tab.run(() => delete document.querySelector('[data-test="choisir"]').dataset.test);
    // Until #octet-choisi says it too: its new words move what is below it,
    // and the next button with it.
    await until(tab, (n) => n.selected.join() === want.join() && n.focused === want[0] &&
      n.said.startsWith(`Les octets ${want[0]}–${want.at(-1)}`), `the button "${button}"`).catch((e) => d.push(e.message));
  }
  return d;
}

// A pixel chosen in the copy with a click, for what follows.
export async function aPixelChosen(tab) {
  await tab.clickAt("#image-copie canvas", 0.5, 0.5);
  await until(tab, (n) => n.said.startsWith("Le pixel ligne"), "a pixel chosen");
}
