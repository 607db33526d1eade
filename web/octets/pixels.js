// The two pictures as a way into the bytes: a click or a tap on either
// picks the picture's own pixel under the point, however small its preview
// is drawn; with the focus on a picture, the arrows move from pixel to
// pixel. The pixel chosen is marked on both, over the picture, which stays
// as it was drawn.
import { element } from "../noyau/rendu.js";

// cadres: #image-originale and #image-copie; largeur, hauteur: the
// picture's own; choisir(x, y): a pixel chosen, row 0 at the top; aide: the
// id of the words that say how.
export function pixelsCliquables(cadres, { largeur, hauteur }, choisir, aide) {
  let choisi = null;
  const toiles = cadres.map((cadre) => cadre.querySelector("canvas")).filter(Boolean);
  const marques = toiles.map((toile) => {
    const marque = element("div", { class: "marque-pixel", "aria-hidden": "true", hidden: "" });
    toile.after(marque);
    return marque;
  });
  const prendre = (x, y) => {
    choisi = [Math.min(Math.max(x, 0), largeur - 1), Math.min(Math.max(y, 0), hauteur - 1)];
    marquer(...choisi);
    choisir(...choisi);
  };
  const DEPLACEMENTS = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };
  for (const toile of toiles) {
    toile.setAttribute("tabindex", 0);
    toile.setAttribute("aria-describedby", aide);
    toile.addEventListener("click", (e) => {
      const r = toile.getBoundingClientRect();
      prendre(Math.floor(((e.clientX - r.left) / r.width) * largeur), Math.floor(((e.clientY - r.top) / r.height) * hauteur));
    });
    toile.addEventListener("keydown", (e) => {
      const deplacement = DEPLACEMENTS[e.key];
      if (!deplacement || e.altKey || e.ctrlKey || e.metaKey) return;
      e.preventDefault(); // not the page's scroll
      const [x, y] = choisi ?? [0, 0];
      prendre(choisi ? x + deplacement[0] : 0, choisi ? y + deplacement[1] : 0);
    });
  }
  // The mark over pixel (x, y) of each picture, at least a few pixels wide
  // on a large picture shown small.
  function marquer(x, y) {
    choisi = [x, y];
    toiles.forEach((toile, i) => {
      const [l, h] = [toile.clientWidth / largeur, toile.clientHeight / hauteur];
      const [cl, ch] = [Math.max(l, 6), Math.max(h, 6)];
      Object.assign(marques[i].style, { left: `${toile.offsetLeft + (x + 0.5) * l - cl / 2}px`,
        top: `${toile.offsetTop + (y + 0.5) * h - ch / 2}px`, width: `${cl}px`, height: `${ch}px` });
      marques[i].hidden = false;
    });
  }
  const suivre = new ResizeObserver(() => choisi && marquer(...choisi));
  toiles.forEach((toile) => suivre.observe(toile));
  return { marquer, detruire: () => suivre.disconnect() };
}
