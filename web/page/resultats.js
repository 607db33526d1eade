// What came of a run, on the page: the console text, the copy offered and
// both pictures; page.js then hands the run to each section.
import { OCTETS_POUR_DECIDER, sansApercu } from "../noyau/apercu.js";
import { octetsDe } from "../noyau/blobs.js";
import { element } from "../noyau/rendu.js";
import { offrir } from "../noyau/telechargement.js";
import { ajuster, decoderSurLaPage, dessinerLesImages } from "../execution/dessin.js";
import { appeler } from "../execution/messages.js";

// The console text, the copy offered, and both pictures drawn into
// `elements.cadres`, at most `cote` pixels a side; `direLeStatut` says how it
// goes in the status line.
// Gives whether the browser kept the copy, or null on a new choice.
export async function montrerLeResultat(elements, { fichier, texte, copie, images, parLaPage, adresse }, { cote, direLeStatut }, signal) {
  elements.journal.textContent = texte;
  if (copie.size > 0) direLeStatut("Remise de la copie au navigateur…");
  const gardee = await offrir(copie, elements.lienCopie, adresse, signal);
  if (signal.aborted) return null;
  direLeStatut("Dessin des images…");
  const [originale, copiee] = await completer([fichier, copie], images, parLaPage, cote, signal);
  if (signal.aborted) {
    for (const image of [originale, copiee]) if (image instanceof ImageBitmap) image.close();
    return null;
  }
  dessiner(elements.cadres[0], originale, `Image choisie, ${fichier.name}`, fichier.size, cote);
  dessiner(elements.cadres[1], copiee, "Copie ballon_jaune.BMP", copie.size, cote);
  return gardee;
}

// Each picture that the worker could not draw from the bytes, as the
// browser decodes it: in another worker where workers may read a Blob,
// here otherwise, which then waits. Only those that the browser is meant
// to decode go to it (sansApercu); each other gets the sentence why.
async function completer(blobs, images, parLaPage, cote, signal) {
  const raisons = await Promise.all(blobs.map(async (blob, i) => images[i] || blob.size === 0 ? null :
    sansApercu(await octetsDe(blob, 0, OCTETS_POUR_DECIDER)))).catch(() => null);
  const manquent = blobs.map((blob, i) => (images[i] || blob.size === 0 || raisons[i] ? null : blob));
  if (!manquent.some(Boolean)) return images.map((image, i) => image ?? raisons[i]);
  let decodees = parLaPage ? null : await appeler("aide", dessinerLesImages, [manquent, cote], { signal, lieu: "travailleur" })
    .then(({ images: i }) => i, () => null);
  if (signal.aborted) return images;
  decodees ??= await Promise.all(manquent.map((blob) => blob && decoderSurLaPage(blob)));
  return images.map((image, i) => image ?? raisons[i] ?? decodees[i]);
}

// Only a picture the browser could decode goes in, never a broken one, or
// the sentence that says why the browser was not given it:
// an ImageBitmap from a worker, handed to the canvas with no copy; the
// pixels drawn from the bytes here; or an image element that the page
// decoded, brought down to at most `cote` pixels a side. The last two are
// drawn into the canvas there and then (WebKitGTK showed nothing yet of
// a bitmap made on the page).
function dessiner(cadre, image, description, taille, cote) {
  if (!image || typeof image === "string") {
    cadre.replaceChildren(element("p", {}, taille === 0 ? "Ce fichier est vide\u00a0: il n'y a rien à afficher." :
      image || "Le navigateur ne sait pas afficher ce fichier comme une image."));
    return;
  }
  const [largeur, hauteur] = image instanceof HTMLImageElement ? ajuster(image.naturalWidth, image.naturalHeight, cote) :
    [image.width, image.height];
  const toile = element("canvas", { width: largeur, height: hauteur, role: "img", "aria-label": description });
  if (image instanceof ImageBitmap) toile.getContext("bitmaprenderer").transferFromImageBitmap(image);
  else if (image instanceof ImageData) toile.getContext("2d").putImageData(image, 0, 0);
  else toile.getContext("2d").drawImage(image, 0, 0, largeur, hauteur);
  cadre.replaceChildren(toile);
}
