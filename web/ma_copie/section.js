// The section "Vérifier ma copie": a task on main.cpp to choose, and the
// ballon_jaune.BMP that the learner's changed program wrote of the picture
// chosen in the page, held against the copy that the task expects
// (taches.js, comparaison.js); the verdict in a live region.
import { element } from "../noyau/rendu.js";
import { nombre } from "../noyau/nombres.js";
import { comparer } from "./comparaison.js";
import { TACHES, TEL_QUEL, copieAttendue } from "./taches.js";

const lire = async (blob) => new Uint8Array(await blob.arrayBuffer());

// Gives proposer(fichier), for the picture chosen in the page.
export function sectionMaCopie() {
  const contenu = document.getElementById("ma-copie-contenu");
  const { image, consigne, choix, entree, nom, verdict, verifier } = elementsDeLaSection();
  let original = null; // the picture chosen: its File
  // The copy chosen. The input is emptied once it is taken, so that the same
  // file chosen again, as a changed program writes it anew, is a change.
  let copie = null;
  let numero = 0; // the last check asked for: an older one is dropped
  const tache = () => TACHES.find((t) => t.id === choix.querySelector("input:checked")?.value) ?? TACHES[0];
  const montrerConsigne = () => (consigne.textContent = tache().consigne);
  async function juger() {
    const n = ++numero;
    const v = await jugement(tache(), original, copie).catch(() => ({ juste: false, texte: "La page n'a pas pu lire ces fichiers." }));
    if (n !== numero) return;
    verdict.className = `verdict ${v.juste ? "juste" : v.attente ? "attente" : "faux"}`;
    verdict.textContent = v.texte;
  }
  choix.addEventListener("change", () => {
    montrerConsigne();
    if (copie) juger();
  });
  entree.addEventListener("change", () => {
    if (!entree.files.length) return;
    copie = entree.files[0];
    entree.value = "";
    nom.textContent = `Copie choisie\u00a0: ${copie.name} (${nombre(copie.size)}\u00a0octets).`;
    juger();
  });
  verifier.addEventListener("click", juger);
  montrerConsigne();
  contenu.replaceChildren(choix, consigne, image,
    element("p", { class: "choix" }, entree, element("label", { for: "ma-copie-fichier" },
      "Choisir le ballon_jaune.BMP de mon programme…")), element("p", {}, nom),
    element("p", {}, verifier), verdict);
  return {
    proposer(fichier) {
      original = fichier;
      image.textContent = `Votre copie sera comparée à celle qu'attend la tâche pour ${fichier.name} (${nombre(fichier.size)}\u00a0octets), ` +
        "l'image choisie plus haut.";
      verdict.textContent = "";
      verdict.className = "verdict";
      if (copie) juger();
    },
  };
}

// The section's elements, made once.
function elementsDeLaSection() {
  return {
    image: element("p", { id: "ma-copie-image" }, "Choisissez d'abord une image plus haut, ou l'un des exemples\u00a0: " +
      "votre programme changé doit tourner sur elle."),
    consigne: element("p", { id: "ma-copie-consigne" }),
    choix: element("fieldset", {}, element("legend", {}, "La tâche"), ...TACHES.map((t, i) => element("label",
      { for: `ma-copie-tache-${i}` }, element("input", { type: "radio", name: "ma-copie-tache", id: `ma-copie-tache-${i}`,
        value: t.id, ...(i === 0 ? { checked: "" } : {}) }), ` ${t.titre}`))),
    // The browser's own button would speak its language: a label stands in for it, as for the picture.
    entree: element("input", { type: "file", id: "ma-copie-fichier", "aria-describedby": "ma-copie-image ma-copie-nom" }),
    nom: element("span", { id: "ma-copie-nom" }, "Aucune copie choisie."),
    verdict: element("p", { id: "ma-copie-verdict", class: "verdict", role: "status" }),
    verifier: element("button", { type: "button", id: "ma-copie-verifier" }, "Vérifier"),
  };
}

// The verdict on `copie`, a File, for `tache` on the picture `original`.
async function jugement(tache, original, copie) {
  if (!original) return { juste: false, attente: true, texte: "Choisissez d'abord, plus haut, l'image sur laquelle votre programme a tourné." };
  if (!copie) return { juste: false, attente: true, texte: "Choisissez le ballon_jaune.BMP que votre programme a écrit." };
  const octets = await lire(original);
  const attendue = copieAttendue(tache, octets);
  if (attendue.pasPourCetteImage) return { juste: false, texte: attendue.pasPourCetteImage };
  return comparer(attendue.copie, await lire(copie), octets, original.name, () => copieAttendue(TEL_QUEL, octets).copie);
}
