// The grid of the section "Tous les octets": one line of 16 bytes a row,
// the file's under "Avant", then the same 16 of the copy under "Après". Only
// the lines in sight are in the document, and the bytes of a line are asked
// for as it comes into sight. It follows the WAI-ARIA grid pattern: one tab
// stop; the arrows move by a byte or a line, Home and End to the ends of the
// line, Page Up and Page Down by what is in sight, Ctrl+Home and Ctrl+End
// to the first and last byte.
import { hexa0x, nombre } from "../noyau/nombres.js";
import { element } from "../noyau/rendu.js";

export const PAR_LIGNE = 16;
// The tallest that the grid's scroll is made. A taller one is scaled, as no
// engine makes an element of any height (Firefox stops near 17.9 million
// pixels): a 256 MiB file has 16.8 million lines.
const HAUTEUR_MAXIMALE = 4_000_000;
// The lines kept in the document either side of those in sight.
const MARGE = 2;

// options: { total, moities (["avant"] or ["avant", "apres"]), nom (the grid's
// label), cellule(octet, moitie) (what a cell shows, or null while its
// bytes are read: { texte, lettre, classe, nom }), lire(debut, fin) (a
// promise that those bytes are to be had), choisi(octet, moitie, [debut,
// fin)) (the current byte and the selection, when they change) }.
export function grilleDOctets(options) {
  const g = nouvelleGrille(options);
  ecouterLaGrille(g);
  const taille = new ResizeObserver(() => {
    mesurerGrille(g);
    defilerGrille(g, g.premiere);
    dessinerGrille(g);
  });
  return {
    element: g.cadre,
    // Once the grid is in the document: measured, and its first lines drawn.
    montrer() {
      mesurerGrille(g);
      dessinerGrille(g);
      taille.observe(g.corps);
    },
    // Selects [debut, fin), its first byte the current one, in sight.
    selectionner: (debut, fin, { focus = false } = {}) => allerALOctet(g, debut, "avant", { focus, choix: [debut, fin] }),
    detruire: () => taille.disconnect(),
  };
}

// What a grid holds, one for each: its options, its elements, its rows in the
// document, the current byte and the selection, and where its scroll is.
function nouvelleGrille(options) {
  const lignes = Math.ceil(options.total / PAR_LIGNE);
  const cadre = element("div", { class: "grille-cadre" });
  const grille = element("div", { role: "grid", "aria-label": options.nom, "aria-rowcount": lignes + 2,
    "aria-colcount": 1 + PAR_LIGNE * options.moities.length, "aria-multiselectable": "true", class: `grille${options.moities.length === 1 ? " seule" : ""}` });
  const espace = element("div", { role: "none", class: "grille-etendue" });
  const corps = element("div", { role: "rowgroup", class: "grille-corps" }, espace);
  grille.append(enTeteDeGrille(options.moities), corps);
  cadre.append(grille);
  return {
    options, lignes, cadre, grille, espace, corps,
    rangs: new Map(), // line: its row, in the document
    courant: { octet: 0, moitie: "avant" },
    selection: [0, 1],
    h: 40, vue: 400, // a line's height and the sight's, in pixels, once measured
    premiere: 0, // the line at the top of the sight, in lines
    attendu: null, // the scrollTop that the grid set itself
  };
}

const hauteurNaturelle = (g) => g.lignes * g.h;
const aLEchelle = (g) => hauteurNaturelle(g) > HAUTEUR_MAXIMALE;
const lignesEnVue = (g) => g.vue / g.h;
const premiereMax = (g) => Math.max(0, g.lignes - lignesEnVue(g));

function mesurerGrille(g) {
  g.h = g.grille.querySelector(".grille-tete .ligne-octets:last-child").getBoundingClientRect().height || g.h;
  g.vue = g.corps.clientHeight || g.vue;
  g.espace.style.height = `${Math.min(hauteurNaturelle(g), HAUTEUR_MAXIMALE)}px`;
}

// The line at the top from the scroll, unless the grid set the scroll itself.
function depuisLeDefilement(g) {
  const s = g.corps.scrollTop;
  if (g.attendu !== null && Math.abs(s - g.attendu) < 2) return;
  g.attendu = null;
  g.premiere = aLEchelle(g) ? (s / Math.max(1, g.corps.scrollHeight - g.vue)) * premiereMax(g) : s / g.h;
}

function defilerGrille(g, p) {
  g.premiere = Math.min(Math.max(0, p), premiereMax(g));
  const s = aLEchelle(g) ? (g.premiere / Math.max(1e-9, premiereMax(g))) * (g.corps.scrollHeight - g.vue) : g.premiere * g.h;
  g.corps.scrollTop = s;
  g.attendu = g.corps.scrollTop;
}

// Where a line is drawn in the scroll, `s` being the scroll's top: under
// it, as far as the line is from the one there; the current line out of
// sight just beyond.
function hautDeLigne(g, ligne, s) {
  if (!aLEchelle(g)) return ligne * g.h;
  return Math.min(Math.max(s + (ligne - g.premiere) * g.h, s - g.h), s + g.vue);
}

// The lines in sight and a few more, and the current one: the rows of
// lines gone out of sight are given to those come into it.
function dessinerGrille(g) {
  const a = Math.max(0, Math.floor(g.premiere) - MARGE);
  const b = Math.min(g.lignes, Math.ceil(g.premiere + lignesEnVue(g)) + MARGE);
  const courante = Math.floor(g.courant.octet / PAR_LIGNE);
  const voulues = [...Array(b - a).keys()].map((k) => a + k).concat(courante < a || courante >= b ? [courante] : []);
  const libres = [];
  for (const [n, rang] of g.rangs) {
    if ((n < a || n >= b) && n !== courante) {
      libres.push(rang);
      g.rangs.delete(n);
    }
  }
  const manquent = [];
  const s = g.corps.scrollTop; // read once: after a change, each read would lay the page out again
  for (const n of voulues) {
    let rang = g.rangs.get(n);
    if (!rang) {
      const entiere = (n + 1) * PAR_LIGNE <= g.options.total;
      const k = entiere ? libres.findIndex((r) => r.dataset.entiere) : -1;
      rang = k >= 0 ? libres.splice(k, 1)[0] : ligneDeGrille(g, entiere);
      placerLigne(g, rang, n);
      g.rangs.set(n, rang);
      if (!rang.isConnected) g.espace.append(rang);
    }
    if (rang.dataset.attente) manquent.push(n);
    rang.style.transform = `translateY(${hautDeLigne(g, n, s)}px)`;
  }
  for (const rang of libres) rang.remove();
  lireLesAttentes(g, manquent);
}

// Each run of waiting lines read on its own: the focused line may lie far
// from those in sight.
function lireLesAttentes(g, manquent) {
  manquent.sort((x, y) => x - y);
  for (let i = 0, j = 1; i < manquent.length; i = j++) {
    while (j < manquent.length && manquent[j] === manquent[j - 1] + 1) j++;
    lireLesLignes(g, manquent[i], manquent[j - 1] + 1);
  }
}

async function lireLesLignes(g, a, b) {
  await g.options.lire(a * PAR_LIGNE, Math.min(g.options.total, b * PAR_LIGNE));
  for (const [n, rang] of g.rangs) if (rang.dataset.attente && n >= a && n < b) remplirLigne(g, rang);
}

// A row: its position, then a cell for each byte of the line in each
// half; one of the last line, which may be short, has only its own.
function ligneDeGrille(g, entiere) {
  const rang = element("div", { role: "row", class: "ligne-octets" },
    element("div", { role: "rowheader", "aria-colindex": 1, class: "position" }, element("span", {}), element("span", { class: "lettre" })));
  if (entiere) rang.dataset.entiere = "1";
  const n = entiere ? PAR_LIGNE : g.options.total % PAR_LIGNE || PAR_LIGNE;
  g.options.moities.forEach((moitie, m) => {
    for (let i = 0; i < PAR_LIGNE; i++) {
      rang.append(i >= n ? element("div", { class: "vide", "aria-hidden": "true" }) :
        element("div", { role: "gridcell", "aria-colindex": 2 + m * PAR_LIGNE + i, "data-moitie": moitie },
          element("span", { "aria-hidden": "true" }), element("span", { class: "nom" })));
    }
  });
  return rang;
}

// A row made the row of line n, its cells filled in.
function placerLigne(g, rang, n) {
  rang.setAttribute("aria-rowindex", n + 3);
  const [decimal, hexadecimal] = rang.firstChild.children;
  decimal.textContent = nombre(n * PAR_LIGNE);
  hexadecimal.textContent = hexa0x(n * PAR_LIGNE);
  for (const e of rang.querySelectorAll("[role=gridcell]")) e.dataset.octet = n * PAR_LIGNE + ((e.getAttribute("aria-colindex") - 2) % PAR_LIGNE);
  remplirLigne(g, rang);
}

// The row's cells as options.cellule() says, in place, so that the focus stays.
// A cell is named by words of no size, not by aria-label, which would
// have to hold its visible value and letter as they are.
function remplirLigne(g, rang) {
  let attente = false;
  for (const e of rang.querySelectorAll("[role=gridcell]")) {
    const octet = Number(e.dataset.octet);
    const moitie = e.dataset.moitie;
    const c = g.options.cellule(octet, moitie);
    attente ||= c === null;
    const premiereApres = moitie === "apres" && octet % PAR_LIGNE === 0;
    e.className = `octet ${c?.classe ?? "en-lecture"}${premiereApres ? " apres" : ""}`;
    e.setAttribute("tabindex", octet === g.courant.octet && moitie === g.courant.moitie ? 0 : -1);
    e.setAttribute("aria-selected", String(octet >= g.selection[0] && octet < g.selection[1]));
    const [valeur, nom] = e.children;
    valeur.textContent = c?.texte ?? "··";
    valeur.dataset.lettre = c?.lettre ?? ""; // shown under the value by the style sheet
    nom.textContent = c?.nom ?? `octet ${octet}\u00a0: en lecture`;
  }
  if (attente) rang.dataset.attente = "1";
  else delete rang.dataset.attente;
}

const celluleDeGrille = (g, octet, moitie) => g.rangs.get(Math.floor(octet / PAR_LIGNE))
  ?.querySelector(`[data-octet="${octet}"][data-moitie="${moitie}"]`);

// Makes a byte the current one: in sight, the one tab stop, and focused
// where asked.
function allerALOctet(g, octet, moitie, { focus = true, choix = [octet, octet + 1] } = {}) {
  celluleDeGrille(g, g.courant.octet, g.courant.moitie)?.setAttribute("tabindex", -1);
  g.courant = { octet, moitie };
  g.selection = choix;
  const ligne = Math.floor(octet / PAR_LIGNE);
  const fin = Math.floor((choix[1] - 1) / PAR_LIGNE) + 1;
  if (ligne < g.premiere) defilerGrille(g, ligne);
  else if (fin > g.premiere + lignesEnVue(g)) defilerGrille(g, Math.min(ligne, fin - lignesEnVue(g)));
  dessinerGrille(g);
  marquerLaSelection(g, choix);
  const e = celluleDeGrille(g, octet, moitie);
  e?.setAttribute("tabindex", 0);
  if (focus) e?.focus({ preventScroll: true });
  g.options.choisi(octet, moitie, choix);
}

// Only the cells whose state changes: those chosen before, and now.
function marquerLaSelection(g, choix) {
  for (const e of g.espace.querySelectorAll('[aria-selected="true"]')) {
    const k = Number(e.dataset.octet);
    if (k < choix[0] || k >= choix[1]) e.setAttribute("aria-selected", "false");
  }
  for (const [n, rang] of g.rangs) {
    if ((n + 1) * PAR_LIGNE <= choix[0] || n * PAR_LIGNE >= choix[1]) continue;
    for (const c of rang.querySelectorAll("[role=gridcell]")) {
      const k = Number(c.dataset.octet);
      if (k >= choix[0] && k < choix[1]) c.setAttribute("aria-selected", "true");
    }
  }
}

function ecouterLaGrille(g) {
  g.grille.addEventListener("keydown", (e) => {
    if (e.altKey) return; // the browser's own, such as Alt+Left for back
    const cible = touche(e, g.courant.octet, g.options.total, Math.max(1, Math.floor(lignesEnVue(g)) - 1));
    if (cible === null) return;
    e.preventDefault();
    allerALOctet(g, cible, g.courant.moitie);
  });
  g.grille.addEventListener("click", (e) => {
    const c = e.target.closest("[role=gridcell]");
    if (c) allerALOctet(g, Number(c.dataset.octet), c.dataset.moitie);
  });
  g.corps.addEventListener("scroll", () => {
    depuisLeDefilement(g);
    dessinerGrille(g);
  });
  g.corps.addEventListener("wheel", (e) => roulette(g, e), { passive: false });
}

// Where the scroll is scaled, the wheel moves by lines as in a small file;
// at either end it is the page's again.
function roulette(g, e) {
  if (!aLEchelle(g) || e.ctrlKey) return;
  const lignes = e.deltaMode === 1 ? e.deltaY : e.deltaMode === 2 ? e.deltaY * lignesEnVue(g) : e.deltaY / g.h;
  if ((lignes < 0 && g.premiere <= 0) || (lignes > 0 && g.premiere >= premiereMax(g))) return;
  e.preventDefault();
  defilerGrille(g, g.premiere + lignes);
  dessinerGrille(g);
}

// The two rows of headings: "Avant" and "Après" over their 16 columns, then
// "Position" and each byte's place in its line.
function enTeteDeGrille(moities) {
  const noms = { avant: "Avant", apres: "Après" };
  const haut = element("div", { role: "row", "aria-rowindex": 1, class: "ligne-octets titres" },
    element("div", { class: "vide", "aria-hidden": "true" }),
    ...moities.map((m, i) => element("div", { role: "columnheader", "aria-colindex": 2 + i * PAR_LIGNE,
      "aria-colspan": PAR_LIGNE, class: `moitie ${m}` }, noms[m])));
  const bas = element("div", { role: "row", "aria-rowindex": 2, class: "ligne-octets" },
    element("div", { role: "columnheader", "aria-colindex": 1, class: "position" }, "Position"),
    ...moities.flatMap((m, j) => [...Array(PAR_LIGNE).keys()].map((i) => element("div", { role: "columnheader",
      "aria-colindex": 2 + j * PAR_LIGNE + i, "aria-label": `${noms[m]}, +${i}`, class: `place${m === "apres" && i === 0 ? " apres" : ""}` }, `+${i}`))));
  return element("div", { role: "rowgroup", class: "grille-tete" }, haut, bas);
}

// Where a key moves the current byte `octet`, of `total`, `page` lines a
// screen; null for a key that the grid leaves alone.
export function touche(e, octet, total, page) {
  const debutDeLigne = octet - (octet % PAR_LIGNE);
  const dans = (k) => Math.min(Math.max(k, 0), total - 1);
  const ctrl = e.ctrlKey || e.metaKey;
  switch (e.key) {
    case "ArrowLeft": return dans(octet - 1);
    case "ArrowRight": return dans(octet + 1);
    case "ArrowUp": return octet >= PAR_LIGNE ? octet - PAR_LIGNE : octet;
    case "ArrowDown": return octet + PAR_LIGNE < total ? octet + PAR_LIGNE : octet;
    case "Home": return ctrl ? 0 : debutDeLigne;
    case "End": return ctrl ? total - 1 : dans(debutDeLigne + PAR_LIGNE - 1);
    case "PageUp": return octet - page * PAR_LIGNE >= 0 ? octet - page * PAR_LIGNE : octet % PAR_LIGNE;
    case "PageDown": return octet + page * PAR_LIGNE < total ? octet + page * PAR_LIGNE : dans(total - 1 - ((total - 1 - octet) % PAR_LIGNE));
    default: return null;
  }
}
