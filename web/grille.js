"use strict";
// The grid of the section "Tous les octets": one line of 16 bytes a row,
// the file's under "Avant", then the same 16 of the copy under "Après". Only
// the lines in sight are in the document, and the bytes of a line are asked
// for as it comes into sight. It follows the WAI-ARIA grid pattern: one tab
// stop; the arrows move by a byte or a line, Home and End to the ends of the
// line, Page Up and Page Down by what is in sight, Ctrl+Home and Ctrl+End
// to the first and last byte.

const PAR_LIGNE = 16;
// The tallest that the grid's scroll is made. A taller one is scaled, as no
// engine makes an element of any height (Firefox stops near 17.9 million
// pixels): a 256 MiB file has 16.8 million lines.
const HAUTEUR_PLUS = 4_000_000;
// The lines kept in the document either side of those in sight.
const MARGE = 2;

// o: { total, moities (["avant"] or ["avant", "apres"]), nom (the grid's
// label), cellule(octet, moitie) (what a cell shows, or null while its
// bytes are read: { texte, lettre, classe, nom }), lire(debut, fin) (a
// promise that those bytes are to be had), choisi(octet, moitie, [debut,
// fin)) (the current byte and the selection, when they change) }.
function grilleDOctets(o) {
  const lignes = Math.ceil(o.total / PAR_LIGNE);
  const cadre = element("div", { class: "grille-cadre" });
  const grille = element("div", { role: "grid", "aria-label": o.nom, "aria-rowcount": lignes + 2,
    "aria-colcount": 1 + PAR_LIGNE * o.moities.length, "aria-multiselectable": "true", class: `grille${o.moities.length === 1 ? " seule" : ""}` });
  const etendue_ = element("div", { role: "none", class: "grille-etendue" });
  const corps = element("div", { role: "rowgroup", class: "grille-corps" }, etendue_);
  grille.append(enTeteDeGrille(o.moities), corps);
  cadre.append(grille);
  const rangs = new Map(); // line: its row, in the document
  let courant = { octet: 0, moitie: "avant" };
  let selection = [0, 1];
  let [h, vue] = [40, 400]; // a line's height and the sight's, in pixels, once measured
  let premiere = 0; // the line at the top of the sight, in lines
  let attendu = null; // the scrollTop that the grid set itself

  const naturelle = () => lignes * h;
  const echelle = () => naturelle() > HAUTEUR_PLUS;
  const enVue = () => vue / h;
  const premiereMax = () => Math.max(0, lignes - enVue());

  function mesurer() {
    h = grille.querySelector(".grille-tete .ligne-octets:last-child").getBoundingClientRect().height || h;
    vue = corps.clientHeight || vue;
    etendue_.style.height = `${Math.min(naturelle(), HAUTEUR_PLUS)}px`;
  }

  // The line at the top from the scroll, unless the grid set the scroll itself.
  function depuisLeDefilement() {
    const s = corps.scrollTop;
    if (attendu !== null && Math.abs(s - attendu) < 2) return;
    attendu = null;
    premiere = echelle() ? (s / Math.max(1, corps.scrollHeight - vue)) * premiereMax() : s / h;
  }
  function defiler(p) {
    premiere = Math.min(Math.max(0, p), premiereMax());
    const s = echelle() ? (premiere / Math.max(1e-9, premiereMax())) * (corps.scrollHeight - vue) : premiere * h;
    corps.scrollTop = s;
    attendu = corps.scrollTop;
  }
  // Where a line is drawn in the scroll, `s` being the scroll's top: under
  // it, as far as the line is from the one there; the current line out of
  // sight just beyond.
  function haut(ligne, s) {
    if (!echelle()) return ligne * h;
    return Math.min(Math.max(s + (ligne - premiere) * h, s - h), s + vue);
  }

  // The lines in sight and a few more, and the current one: the rows of
  // lines gone out of sight are given to those come into it.
  function dessiner() {
    const a = Math.max(0, Math.floor(premiere) - MARGE);
    const b = Math.min(lignes, Math.ceil(premiere + enVue()) + MARGE);
    const ici = Math.floor(courant.octet / PAR_LIGNE);
    const voulues = [...Array(b - a).keys()].map((k) => a + k).concat(ici < a || ici >= b ? [ici] : []);
    const libres = [];
    for (const [n, rang] of rangs) {
      if ((n < a || n >= b) && n !== ici) {
        libres.push(rang);
        rangs.delete(n);
      }
    }
    const manquent = [];
    const s = corps.scrollTop; // read once: after a change, each read would lay the page out again
    for (const n of voulues) {
      let rang = rangs.get(n);
      if (!rang) {
        const entiere = (n + 1) * PAR_LIGNE <= o.total;
        const k = entiere ? libres.findIndex((r) => r.dataset.entiere) : -1;
        rang = k >= 0 ? libres.splice(k, 1)[0] : ligneDeGrille(entiere);
        placer(rang, n);
        rangs.set(n, rang);
        if (!rang.isConnected) etendue_.append(rang);
      }
      if (rang.dataset.attente) manquent.push(n);
      rang.style.transform = `translateY(${haut(n, s)}px)`;
    }
    for (const rang of libres) rang.remove();
    // Each run of waiting lines read on its own: the focused line may lie
    // far from those in sight.
    manquent.sort((x, y) => x - y);
    for (let i = 0, j = 1; i < manquent.length; i = j++) {
      while (j < manquent.length && manquent[j] === manquent[j - 1] + 1) j++;
      lireLes(manquent[i], manquent[j - 1] + 1);
    }
  }

  async function lireLes(a, b) {
    await o.lire(a * PAR_LIGNE, Math.min(o.total, b * PAR_LIGNE));
    for (const [n, rang] of rangs) if (rang.dataset.attente && n >= a && n < b) remplir(rang);
  }

  // A row: its position, then a cell for each byte of the line in each
  // half; one of the last line, which may be short, has only its own.
  function ligneDeGrille(entiere) {
    const rang = element("div", { role: "row", class: "ligne-octets" },
      element("div", { role: "rowheader", "aria-colindex": 1, class: "position" }, element("span", {}), element("span", { class: "lettre" })));
    if (entiere) rang.dataset.entiere = "1";
    const n = entiere ? PAR_LIGNE : o.total % PAR_LIGNE || PAR_LIGNE;
    o.moities.forEach((moitie, m) => {
      for (let i = 0; i < PAR_LIGNE; i++) {
        rang.append(i >= n ? element("div", { class: "vide", "aria-hidden": "true" }) :
          element("div", { role: "gridcell", "aria-colindex": 2 + m * PAR_LIGNE + i, "data-moitie": moitie },
            element("span", { "aria-hidden": "true" }), element("span", { class: "nom" })));
      }
    });
    return rang;
  }

  // A row made the row of line n, its cells filled in.
  function placer(rang, n) {
    rang.setAttribute("aria-rowindex", n + 3);
    const [decimal, hexadecimal] = rang.firstChild.children;
    decimal.textContent = nombre(n * PAR_LIGNE);
    hexadecimal.textContent = hexa0x(n * PAR_LIGNE);
    for (const e of rang.querySelectorAll("[role=gridcell]")) e.dataset.octet = n * PAR_LIGNE + ((e.getAttribute("aria-colindex") - 2) % PAR_LIGNE);
    remplir(rang);
  }

  // The row's cells as o.cellule() says, in place, so that the focus stays.
  // A cell is named by words of no size, not by aria-label, which would
  // have to hold its visible value and letter as they are.
  function remplir(rang) {
    let attente = false;
    for (const e of rang.querySelectorAll("[role=gridcell]")) {
      const octet = Number(e.dataset.octet);
      const moitie = e.dataset.moitie;
      const c = o.cellule(octet, moitie);
      attente ||= c === null;
      const premiereApres = moitie === "apres" && octet % PAR_LIGNE === 0;
      e.className = `octet ${c?.classe ?? "en-lecture"}${premiereApres ? " apres" : ""}`;
      e.setAttribute("tabindex", octet === courant.octet && moitie === courant.moitie ? 0 : -1);
      e.setAttribute("aria-selected", String(octet >= selection[0] && octet < selection[1]));
      const [valeur, nom] = e.children;
      valeur.textContent = c?.texte ?? "··";
      valeur.dataset.lettre = c?.lettre ?? ""; // shown under the value by the style sheet
      nom.textContent = c?.nom ?? `octet ${octet}\u00a0: en lecture`;
    }
    if (attente) rang.dataset.attente = "1";
    else delete rang.dataset.attente;
  }

  const celluleDe = (octet, moitie) => rangs.get(Math.floor(octet / PAR_LIGNE))
    ?.querySelector(`[data-octet="${octet}"][data-moitie="${moitie}"]`);

  // Makes a byte the current one: in sight, the one tab stop, and focused
  // where asked.
  function aller(octet, moitie, { focus = true, choix = [octet, octet + 1] } = {}) {
    celluleDe(courant.octet, courant.moitie)?.setAttribute("tabindex", -1);
    courant = { octet, moitie };
    selection = choix;
    const ligne = Math.floor(octet / PAR_LIGNE);
    const fin = Math.floor((choix[1] - 1) / PAR_LIGNE) + 1;
    if (ligne < premiere) defiler(ligne);
    else if (fin > premiere + enVue()) defiler(Math.min(ligne, fin - enVue()));
    dessiner();
    // Only the cells whose state changes: those chosen before, and now.
    for (const e of etendue_.querySelectorAll('[aria-selected="true"]')) {
      const k = Number(e.dataset.octet);
      if (k < choix[0] || k >= choix[1]) e.setAttribute("aria-selected", "false");
    }
    for (const [n, rang] of rangs) {
      if ((n + 1) * PAR_LIGNE <= choix[0] || n * PAR_LIGNE >= choix[1]) continue;
      for (const c of rang.querySelectorAll("[role=gridcell]")) {
        const k = Number(c.dataset.octet);
        if (k >= choix[0] && k < choix[1]) c.setAttribute("aria-selected", "true");
      }
    }
    const e = celluleDe(octet, moitie);
    e?.setAttribute("tabindex", 0);
    if (focus) e?.focus({ preventScroll: true });
    o.choisi(octet, moitie, choix);
  }

  grille.addEventListener("keydown", (e) => {
    if (e.altKey) return; // the browser's own, such as Alt+Left for back
    const cible = touche(e, courant.octet, o.total, Math.max(1, Math.floor(enVue()) - 1));
    if (cible === null) return;
    e.preventDefault();
    aller(cible, courant.moitie);
  });
  grille.addEventListener("click", (e) => {
    const c = e.target.closest("[role=gridcell]");
    if (c) aller(Number(c.dataset.octet), c.dataset.moitie);
  });
  corps.addEventListener("scroll", () => {
    depuisLeDefilement();
    dessiner();
  });
  // Where the scroll is scaled, the wheel moves by lines as in a small
  // file; at either end it is the page's again.
  corps.addEventListener("wheel", (e) => {
    if (!echelle() || e.ctrlKey) return;
    const pas = e.deltaMode === 1 ? e.deltaY : e.deltaMode === 2 ? e.deltaY * enVue() : e.deltaY / h;
    if ((pas < 0 && premiere <= 0) || (pas > 0 && premiere >= premiereMax())) return;
    e.preventDefault();
    defiler(premiere + pas);
    dessiner();
  }, { passive: false });
  const taille = new ResizeObserver(() => {
    mesurer();
    defiler(premiere);
    dessiner();
  });

  return {
    element: cadre,
    // Once the grid is in the document: measured, and its first lines drawn.
    montrer() {
      mesurer();
      dessiner();
      taille.observe(corps);
    },
    // Selects [debut, fin), its first byte the current one, in sight.
    selectionner: (debut, fin, { focus = false } = {}) => aller(debut, "avant", { focus, choix: [debut, fin] }),
    detruire: () => taille.disconnect(),
  };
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
function touche(e, octet, total, page) {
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
