// The two pictures, drawn at most `cote` pixels a side: straight from the
// bytes where the picture is a plain 24-bit one, by the browser's own decoder
// otherwise.
import { ENTETES, lignes } from "../noyau/bmp.js";

// A plain 24-bit picture (what the program is for: "BM", one plane, a 40-byte
// header, no compression, its rows whole in the file and in its declared
// size) is drawn straight from its bytes as they go by: the original as the
// program reads it, the copy as it writes it. Only the pixels shown are kept,
// so that neither picture is decoded whole, and a worker that may not read a
// Blob draws them too. Any other picture gives null.
export function vuesDirectes(entete, tailleFichier, cote) {
  const { signature, taille, debut, image } = entete;
  if (signature !== "BM" || image.illisible || image.dib !== 40 || image.plans !== 1 || image.bits !== 24 ||
    image.compression !== 0 || debut < ENTETES) return null;
  const rangs = lignes(image, debut);
  if (rangs.fin > Math.min(tailleFichier, taille)) return null;
  const [l, h] = ajuster(image.largeur, rangs.nombre, cote);
  // The pixel nearest the centre of each one shown.
  const colonnes = Array.from({ length: l }, (_, i) => Math.floor(((i + 0.5) * image.largeur) / l) * 3);
  const rangees = Array.from({ length: h }, (_, j) => rangs.ligne(Math.floor(((j + 0.5) * rangs.nombre) / h)));
  const vue = () => {
    const pixels = new Uint8ClampedArray(l * h * 4).fill(255);
    let jusqua = 0; // the end of the bytes seen, which come in order
    return {
      prendre(position, octets) {
        const bout = position + octets.length;
        rangees.forEach((rangee, j) => {
          if (rangee + rangs.tailleLigne <= position || rangee >= bout) return;
          colonnes.forEach((colonne, i) => {
            for (let c = 0; c < 3; c++) {
              const k = rangee + colonne + c - position;
              if (k >= 0 && k < octets.length) pixels[(j * l + i) * 4 + 2 - c] = octets[k]; // blue, green, red
            }
          });
        });
        jusqua = Math.max(jusqua, bout);
      },
      complete: () => jusqua >= rangs.fin,
      image: () => new ImageData(pixels, l, h),
    };
  };
  return { originale: vue(), copie: vue() };
}

// Both pictures from their views, as ImageData, each null where its bytes
// did not all go by (the program refused the file, or wrote an empty copy).
export function dessinees(vues) {
  const image = (vue) => (vue?.complete() ? vue.image() : null);
  return [image(vues?.originale), image(vues?.copie)];
}

// The picture as the browser decodes it, at most `cote` pixels a side (a
// 256 MiB picture is 358 MB decoded whole), or null if it cannot. Firefox's
// createImageBitmap holds up the page's thread even from a worker, so an
// ImageDecoder comes first where there is one.
async function vignette(blob, cote) {
  if (typeof ImageDecoder === "function") {
    const decodeur = new ImageDecoder({ data: blob.stream(), type: "image/bmp" });
    // Its other promises fail too with a file that it cannot read.
    decodeur.completed.catch(() => {});
    decodeur.tracks.ready.catch(() => {});
    try {
      const { image } = await decodeur.decode();
      const [largeur, hauteur] = ajuster(image.displayWidth, image.displayHeight, cote);
      const toile = new OffscreenCanvas(largeur, hauteur);
      toile.getContext("2d").drawImage(image, 0, 0, largeur, hauteur);
      image.close();
      return toile.transferToImageBitmap();
    } catch {
      // not one that it knows: the other way may
    } finally {
      decodeur.close();
    }
  }
  let image;
  try {
    image = await createImageBitmap(blob);
  } catch {
    return null; // not a picture that this browser knows
  }
  const [largeur, hauteur] = ajuster(image.width, image.height, cote);
  if (largeur === image.width) return image;
  const petite = await createImageBitmap(image, { resizeWidth: largeur, resizeHeight: hauteur, resizeQuality: "medium" });
  image.close();
  return petite;
}

// These Blobs (or nulls) as the browser decodes them, at most `cote` pixels
// a side, in a worker that may read a Blob (appeler()): ImageBitmaps, handed
// over, or nulls. One ended meanwhile stops at its next picture, and what it
// drew goes.
export async function dessinerLesImages(blobs, cote, { signal, transferer }) {
  const images = [];
  try {
    for (const blob of blobs) {
      signal.throwIfAborted();
      images.push(blob && (await vignette(blob, cote)));
    }
  } catch (e) {
    for (const image of images) image?.close();
    throw e;
  }
  transferer(...images.filter(Boolean));
  return { images };
}

// The picture as the browser decodes it on the page itself: an image
// element, decoded before it is drawn (WebKit's createImageBitmap of a Blob
// gives a bitmap that may draw nothing yet), or null if it cannot.
export async function decoderSurLaPage(blob) {
  const image = new Image();
  image.src = URL.createObjectURL(blob);
  try {
    await image.decode();
    return image;
  } catch {
    return null; // not a picture that this browser knows
  } finally {
    URL.revokeObjectURL(image.src);
  }
}

// A picture's width and height brought down to at most `cote` a side.
export function ajuster(largeur, hauteur, cote) {
  const echelle = Math.min(1, cote / Math.max(largeur, hauteur));
  return [Math.max(1, Math.round(largeur * echelle)), Math.max(1, Math.round(hauteur * echelle))];
}
