"use strict";
// What came of a run, on the page: the console text, the copy offered, both
// pictures and the section that says what it all means.

const section = (blocs) => ici.explication.replaceChildren(...rendre(blocs));

// 3. Show the console text and both pictures, offer the copy, and say
// what it all means.
async function montrer(fichier, { texte, copie, images, parLaPage }, signal) {
  ici.journal.textContent = texte;
  ici.adresse = URL.createObjectURL(copie);
  if (copie.size > 0) dire("Remise de la copie au navigateur…");
  const gardee = await offrir(copie, ici.lienCopie, ici.adresse, signal);
  if (signal.aborted) return;
  dire("Dessin des images…");
  const [originale, copiee] = await completer([fichier, copie], images, parLaPage, signal);
  if (signal.aborted) {
    for (const image of [originale, copiee]) if (image instanceof ImageBitmap) image.close();
    return;
  }
  dessiner(ici.cadres[0], originale, `Image choisie, ${fichier.name}`, fichier.size);
  dessiner(ici.cadres[1], copiee, "Copie ballon_jaune.BMP", copie.size);
  await ici.octets.montrer(fichier, copie, gardee, texte, signal);
  if (signal.aborted) return;
  dire("Explication de ce que le programme a fait…");
  try {
    await expliquerIci(fichier, texte, copie, gardee, parLaPage, signal);
  } catch {
    if (!signal.aborted) section([{ texte: `La page n'a pas pu relire ${fichier.name} ou sa copie.` }]);
  }
  if (!signal.aborted) finir(`Terminé\u00a0: ${fichier.name} traité.`);
}

// The link to the copy in `lien`, at `adresse`, its blob: URL, and whether
// the browser kept it. A browser may refuse to keep a large copy (Debian's
// Chromium refused one of 505 MiB on a 24 GiB machine). A refused one fails
// its first read at once, a kept one is read once the browser holds it all:
// the link is offered meanwhile, and taken back if the copy was refused.
async function offrir(copie, lien, adresse, signal) {
  if (copie.size === 0) {
    lien.textContent = "Le programme a écrit une copie vide (0\u00a0octet)\u00a0: il n'y a rien à télécharger.";
    return true;
  }
  const taille = nombre(copie.size);
  lien.replaceChildren(element("a", { href: adresse, download: "ballon_jaune.BMP" },
    `Télécharger ballon_jaune.BMP (${taille}\u00a0octets)`));
  try {
    await copie.slice(copie.size - 1).arrayBuffer();
    return true;
  } catch {
    if (!signal.aborted) lien.textContent = `Le navigateur n'a pas pu garder la copie (${taille}\u00a0octets)\u00a0: elle ne peut pas être téléchargée.`;
    return false;
  }
}

// Each picture that the worker could not draw from the bytes, as the
// browser decodes it: in another worker where workers may read a Blob,
// here otherwise, which then waits.
async function completer(blobs, images, parLaPage, signal) {
  const manquent = blobs.map((blob, i) => (images[i] || blob.size === 0 ? null : blob));
  if (!manquent.some(Boolean)) return images;
  let decodees = parLaPage ? null : await ailleurs({ type: "dessiner", images: manquent, plus: ici.plus }, signal)
    .then(({ images: i }) => i, () => null);
  if (signal.aborted) return images;
  decodees ??= await Promise.all(manquent.map((blob) => blob && decodeeIci(blob)));
  return images.map((image, i) => image ?? decodees[i]);
}

// Only a picture the browser could decode goes in, never a broken one:
// an ImageBitmap from a worker, handed to the canvas with no copy; the
// pixels drawn from the bytes here; or an image element that the page
// decoded, brought down to at most the screen's size. The last two are
// drawn into the canvas there and then (WebKitGTK showed nothing yet of
// a bitmap made on the page).
function dessiner(cadre, image, description, taille) {
  if (!image) {
    cadre.replaceChildren(element("p", {}, taille === 0 ? "Ce fichier est vide\u00a0: il n'y a rien à afficher." :
      "Le navigateur ne sait pas afficher ce fichier comme une image."));
    return;
  }
  const [largeur, hauteur] = image instanceof HTMLImageElement ? ajuster(image.naturalWidth, image.naturalHeight, ici.plus) :
    [image.width, image.height];
  const toile = element("canvas", { width: largeur, height: hauteur, role: "img", "aria-label": description });
  if (image instanceof ImageBitmap) toile.getContext("bitmaprenderer").transferFromImageBitmap(image);
  else if (image instanceof ImageData) toile.getContext("2d").putImageData(image, 0, 0);
  else toile.getContext("2d").drawImage(image, 0, 0, largeur, hauteur);
  cadre.replaceChildren(toile);
}

// 4. What the program read and wrote, from the file and the copy. A
// refused copy cannot be read: its bytes are then left out. The count of
// the changed bytes follows once it is made, in another worker where
// workers may read a Blob. A new choice meanwhile leaves the section to the
// new run.
async function expliquerIci(fichier, texte, copie, gardee, parLaPage, signal) {
  const lu = lireEntete(await octetsDe(fichier, 0, ENTETES));
  const faits = { lu, texte, tailleFichier: fichier.size, tailleCopie: copie.size, gardee, avant: null, apres: null,
    memoire: ici.memoire, changes: null };
  const compter = aCompter(faits);
  if (compter && lu.debut < copie.size) {
    const fin = Math.min(lu.debut + 3 * GROUPES, copie.size);
    faits.avant = new Uint8Array(fin - lu.debut); // a short file counts as zero-filled
    faits.avant.set(await octetsDe(fichier, lu.debut, fin));
    faits.apres = await octetsDe(copie, lu.debut, fin);
  }
  if (signal.aborted) return;
  section(expliquer(faits));
  if (!compter) return;
  faits.changes = parLaPage ? await changees(fichier, copie, signal, () => new Promise((resolve) => setTimeout(resolve))) :
    (await ailleurs({ type: "compter", fichier, copie }, signal)).changes;
  if (faits.changes !== null && !signal.aborted) section(expliquer(faits));
}

const octetsDe = async (blob, debut, fin) => new Uint8Array(await blob.slice(debut, fin).arrayBuffer());
