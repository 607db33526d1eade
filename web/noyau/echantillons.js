// The samples, for a learner with no BMP at hand: the balloon that
// tools/make_sample draws, at each width of a row's padding, made by
// make_sample itself, built for the page (web/wasm/wasm.cmake), so that
// they are its bytes in every engine. Each goes out as SUJETS.fichier, to
// be run as a chosen file.
import { lignes } from "./bmp.js";
import { SUJETS, publier } from "./canal.js";
import { octets } from "./nombres.js";
import { element } from "./rendu.js";

// 160 × 3 bytes is a multiple of 4: the rows of the next three carry 1, 2
// and 3 bytes of padding.
export const LARGEURS = [160, 161, 162, 163];
export const HAUTEUR = 200;

// make_sample's factory (ballonEchantillon, which Emscripten makes), given
// once by the page.
let fabrique = null;
export function preparerLesEchantillons(fabriqueDEchantillons) {
  fabrique = fabriqueDEchantillons;
}

const remplissage = (largeur) => lignes({ largeur, hauteur: HAUTEUR, bits: 24 }, 0).remplissage;

// One run of make_sample: a new instance each time, as each runs main once.
async function unTirage(largeur) {
  const dit = [];
  const programme = await fabrique({ print: (t) => dit.push(t), printErr: (t) => dit.push(t) }).ready;
  const statut = programme.callMain(["/e.BMP", String(largeur), String(HAUTEUR)]);
  if (statut !== 0) throw new Error(`make_sample ${largeur} ${HAUTEUR}: ${statut} ${dit.join(" ")}`);
  return programme.FS.readFile("/e.BMP");
}

// The sample's bytes, as `make_sample OUT.BMP largeur HAUTEUR` writes them.
// WebKitGTK 2.50's optimizing tier now and then computes make_sample's
// pixels wrong (about one run in a hundred on a loaded machine, never with
// that tier off), each time otherwise: the bytes are those that two runs
// give alike.
const TIRAGES = 5;
async function octetsDeLEchantillon(largeur) {
  const tirages = [];
  while (tirages.length < TIRAGES) {
    const octets = await unTirage(largeur);
    const pareil = tirages.find((t) => t.length === octets.length && t.every((v, i) => v === octets[i]));
    if (pareil) return octets;
    tirages.push(octets);
  }
  throw new Error(`make_sample ${largeur} ${HAUTEUR}: no two of ${TIRAGES} runs alike`);
}

// The sample `largeur` pixels wide, as the file ballon.BMP, run as a chosen
// file by whoever follows SUJETS.fichier.
export async function prendreUnEchantillon(largeur) {
  const fichier = new File([await octetsDeLEchantillon(largeur)], "ballon.BMP", { type: "image/bmp" });
  publier(SUJETS.fichier, fichier);
  return fichier;
}

// The row of buttons, one a sample, for any part of the page that offers
// them; one that fails says so beside them.
let rangees = 0;
export function rangeeDEchantillons() {
  const titre = `echantillons-titre-${++rangees}`;
  const erreur = element("span", { class: "echantillon-erreur", role: "status" });
  const boutons = LARGEURS.map((largeur) => {
    const r = remplissage(largeur);
    const bouton = element("button", { type: "button", class: "echantillon", "data-largeur": largeur },
      `${largeur}\u00a0pixels de large (${r === 0 ? "sans remplissage" : `${octets(r)} de remplissage par ligne`})`);
    bouton.addEventListener("click", () => {
      erreur.textContent = "";
      prendreUnEchantillon(largeur).catch(() => (erreur.textContent = "Le navigateur n'a pas pu faire cet exemple."));
    });
    return bouton;
  });
  return element("div", { class: "echantillons", role: "group", "aria-labelledby": titre },
    element("span", { id: titre }, "Prendre un exemple\u00a0:"), ...boutons, erreur);
}
