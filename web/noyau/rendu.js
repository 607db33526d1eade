// Descriptions (description.js) turned into elements: the page's only
// writer of its sections' markup.
import { SUJETS, publier } from "./canal.js";
import { etendue } from "./nombres.js";

export function element(nom, attributs, ...enfants) {
  const e = document.createElement(nom);
  for (const [cle, valeur] of Object.entries(attributs)) e.setAttribute(cle, valeur);
  e.append(...enfants);
  return e;
}

// The elements of a description, in its order.
export function rendre(blocs) {
  return blocs.map((b) => {
    if (b.titre !== undefined) return element("h3", {}, b.titre);
    if (b.texte !== undefined) return element("p", {}, b.texte);
    if (b.tableau !== undefined) return tableau(b);
    return element("dl", {}, ...b.liste.flatMap(([terme, valeur]) => [element("dt", {}, terme), element("dd", {}, valeur)]));
  });
}

// The first cell of a row heads it; a changed byte is in a <mark>. A row
// that stands for bytes heads with a button, of the class "vers-octets",
// that asks for them to be shown (SUJETS.voirOctets: "Tous les octets"
// follows it).
function tableau({ tableau: titre, colonnes, hexa: enHexa, lignes: rangs }) {
  const cellule = (c) => (typeof c === "string" ? [c] : c.map((p) => (typeof p === "string" ? p : element("mark", {}, p.marque))));
  const entete = element("tr", {}, ...colonnes.map((c) => element("th", { scope: "col" }, c)));
  const tete = (premiere, octets) => {
    if (!octets) return premiere;
    const bouton = element("button", { type: "button", class: "vers-octets", "aria-label": versLesOctets(premiere, octets) }, premiere);
    bouton.addEventListener("click", () => publier(SUJETS.voirOctets, octets));
    return bouton;
  };
  const corps = rangs.map(({ cellules: [premiere, ...autres], octets }) => element("tr", {}, element("th", { scope: "row" }, tete(premiere, octets)),
    ...autres.map((c, i) => element("td", enHexa.includes(i + 1) ? { class: "hex" } : {}, ...cellule(c)))));
  return element("table", {}, element("caption", {}, titre), element("thead", {}, entete), element("tbody", {}, ...corps));
}

// The name of that button: its text, and where it leads.
export const versLesOctets = (texte, [debut, fin]) =>
  `${texte}\u00a0: voir ${fin - debut > 1 ? "les " : "l'"}${etendue(debut, fin)} dans «\u00a0Tous les octets\u00a0»`;
