"use strict";
// Runs ballon_jaune (ballonJaune, just above) on a file the user gives. This
// same script is the page's and, from a blob: URL, the worker's that runs the
// program off the page's thread.
if (typeof document === "undefined") travailleur();
else page(document.currentScript.textContent);

// Runs the program once, a new instance each time: `preparer` puts the file
// in its folder as ballon.BMP. Standard input is at its end at once, so that
// it does not wait for ENTER; standard output is kept byte for byte. Its
// ballon_jaune.BMP is a device whose writes go straight into the parts of a
// Blob: the copy is made once, from the program's own buffer.
function executer(preparer) {
  return new Promise((resolve, reject) => {
    const sortie = [];
    const parties = [];
    ballonJaune({
      stdin: () => null,
      stdout: (octet) => sortie.push(octet & 0xff),
      stderr: () => {},
      preRun: [({ FS }) => {
        const copie = FS.makedev(FS.createDevice.major++, 0); // a number of its own
        FS.registerDevice(copie, {
          write(flux, tampon, debut, longueur) {
            parties.push(new Blob([tampon.subarray(debut, debut + longueur)]));
            return longueur;
          },
        });
        FS.mkdev("ballon_jaune.BMP", 0o666, copie);
        preparer(FS);
      }],
      postRun: [() => resolve({
        texte: new TextDecoder().decode(Uint8Array.from(sortie)),
        copie: new Blob(parties, { type: "image/bmp" }),
      })],
      onAbort: reject,
    }).catch(reject);
  });
}

// The worker: gets the File itself, which the program reads where it is
// (WORKERFS), and sends back the console text and the copy as a Blob. Where
// it cannot read the File (WebKitGTK 2.50 lets no worker of a page opened
// from disk read a Blob, and a file may have gone since it was chosen), it
// asks for the bytes, which the page reads and hands over.
function travailleur() {
  onmessage = async ({ data }) => {
    if (data.images) {
      // A worker of its own for the pictures, once the program's has gone
      // with its memory: each is decoded whole for a moment.
      const images = [];
      for (const blob of data.images) images.push(await vignette(blob, data.plus));
      postMessage({ images }, images.filter(Boolean));
      return;
    }
    let preparer;
    if (data.fichier) {
      const { fichier } = data;
      try {
        new FileReaderSync().readAsArrayBuffer(fichier.slice(0, 1));
      } catch {
        postMessage({ octets: "demandés" });
        return;
      }
      preparer = (FS) => monter(FS, fichier);
    } else {
      preparer = (FS) => FS.writeFile("ballon.BMP", new Uint8Array(data.octets), { canOwn: true });
    }
    let resultat;
    try {
      resultat = await executer((FS) => {
        postMessage({ parti: true }); // the program has compiled
        preparer(FS);
      });
    } catch (e) {
      postMessage({ arret: `${e.name}: ${e.message}` });
      return;
    }
    // The Blob goes to the page by reference; where the worker could read
    // the File, another can draw the pictures.
    postMessage({ ...resultat, images: Boolean(data.fichier) });
  };
}

// The File as ballon.BMP in the program's folder ("/"), read in place.
// WORKERFS reads a request through one buffer of its size, and the program
// asks for the whole picture at once: by slices there is no second whole
// copy, and the page can show how far the read has got.
function monter(FS, fichier) {
  const TRANCHE = 16 << 20;
  FS.mkdir("/choisi");
  FS.mount(FS.filesystems.WORKERFS, { blobs: [{ name: "ballon.BMP", data: fichier }] }, "/choisi");
  FS.symlink("/choisi/ballon.BMP", "ballon.BMP");
  const noeud = FS.lookupPath("/choisi/ballon.BMP").node;
  const lire = noeud.stream_ops.read;
  noeud.stream_ops = {
    ...noeud.stream_ops,
    read(flux, tampon, debut, longueur, position) {
      let lu = 0;
      while (lu < longueur) {
        const n = lire(flux, tampon, debut + lu, Math.min(longueur - lu, TRANCHE), position + lu);
        if (n === 0) break;
        lu += n;
        if (n === TRANCHE || position + lu === fichier.size) postMessage({ lu: position + lu });
      }
      return lu;
    },
  };
}

// The picture as the browser decodes it, at most `plus` pixels a side (a
// 256 MiB picture is 358 MB decoded whole), or null if it cannot. Firefox's
// createImageBitmap holds up the page's thread even from a worker, so an
// ImageDecoder comes first where there is one.
async function vignette(blob, plus) {
  const taille = (largeur, hauteur) => {
    const echelle = Math.min(1, plus / Math.max(largeur, hauteur));
    return [Math.max(1, Math.round(largeur * echelle)), Math.max(1, Math.round(hauteur * echelle))];
  };
  if (typeof ImageDecoder === "function") {
    const decodeur = new ImageDecoder({ data: blob.stream(), type: "image/bmp" });
    // Its other promises fail too with a file that it cannot read.
    decodeur.completed.catch(() => {});
    decodeur.tracks.ready.catch(() => {});
    try {
      const { image } = await decodeur.decode();
      const [largeur, hauteur] = taille(image.displayWidth, image.displayHeight);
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
  const [largeur, hauteur] = taille(image.width, image.height);
  if (largeur === image.width) return image;
  const petite = await createImageBitmap(image, { resizeWidth: largeur, resizeHeight: hauteur, resizeQuality: "medium" });
  image.close();
  return petite;
}

function page(script) {
  const entree = document.getElementById("fichier");
  const etat = document.getElementById("etat");
  const avancement = document.getElementById("avancement");
  const journal = document.getElementById("console");
  const copie = document.getElementById("copie");
  const cadreOriginale = document.getElementById("image-originale");
  const cadreCopie = document.getElementById("image-copie");
  const source = URL.createObjectURL(new Blob([script], { type: "text/javascript" }));
  let tour = new AbortController(); // the run shown: a new choice aborts it
  let adresse = null; // the copy's blob: URL, released by the next run
  // The pictures are drawn at most at the screen's size.
  const plus = Math.max(screen.width, screen.height) * devicePixelRatio;

  // 1. Take the file, from the input or dropped anywhere on the page.
  entree.addEventListener("change", () => {
    if (entree.files.length > 0) lancer(entree.files[0]);
  });
  document.addEventListener("dragover", (e) => {
    e.preventDefault(); // or the browser opens the file instead
    document.body.classList.add("depot");
  });
  document.addEventListener("dragleave", (e) => {
    if (e.relatedTarget === null) document.body.classList.remove("depot");
  });
  document.addEventListener("drop", (e) => {
    e.preventDefault();
    document.body.classList.remove("depot");
    if (e.dataTransfer.files.length > 0) lancer(e.dataTransfer.files[0]);
  });

  function dire(texte, fait = null) {
    etat.textContent = texte;
    avancement.hidden = false;
    if (fait === null) avancement.removeAttribute("value");
    else avancement.value = fait;
  }

  async function lancer(fichier) {
    tour.abort();
    tour = new AbortController();
    const { signal } = tour;
    if (adresse) URL.revokeObjectURL(adresse);
    adresse = null;
    journal.textContent = "";
    copie.textContent = "";
    cadreOriginale.replaceChildren();
    cadreCopie.replaceChildren();
    let resultat;
    try {
      resultat = await dansUnTravailleur(fichier, signal).catch((e) => {
        if (e !== PAS_DE_TRAVAILLEUR) throw e;
        return surLaPage(fichier, signal);
      });
    } catch (e) {
      if (signal.aborted) return;
      avancement.hidden = true;
      etat.textContent = e === ILLISIBLE ? `Impossible de lire ${fichier.name}.` : "Le programme s'est arrêté avant la fin.";
      return;
    }
    if (!signal.aborted) await montrer(fichier, resultat, signal);
  }

  const PAS_DE_TRAVAILLEUR = new Error("no worker");
  const ILLISIBLE = new Error("unreadable");

  // 2. Run the program in a worker, and say how far it has got. A worker
  // that the browser or its policy refuses fails before its first message.
  function dansUnTravailleur(fichier, signal) {
    return new Promise((resolve, reject) => {
      let travailleur;
      try {
        travailleur = new Worker(source);
      } catch {
        reject(PAS_DE_TRAVAILLEUR);
        return;
      }
      let parti = false; // the program has compiled in the worker
      const finir = () => travailleur.terminate();
      signal.addEventListener("abort", () => {
        finir();
        reject(signal.reason);
      });
      const echec = (quoi) => {
        finir();
        // A file that has gone since it was chosen cannot be read.
        reject(!parti ? PAS_DE_TRAVAILLEUR : /NotFound|NotReadable/.test(quoi) ? ILLISIBLE : new Error(quoi));
      };
      travailleur.onmessage = async ({ data }) => {
        if (data.arret) {
          echec(data.arret);
        } else if (data.octets) {
          dire(`Lecture de ${fichier.name}…`);
          let octets;
          try {
            octets = await fichier.arrayBuffer();
          } catch {
            finir();
            reject(ILLISIBLE);
            return;
          }
          travailleur.postMessage({ octets }, [octets]);
        } else if (data.copie) {
          finir();
          resolve(data);
        } else if (data.parti) {
          parti = true;
          dire("Le programme tourne…");
        } else if (data.lu < fichier.size) {
          dire(`Le programme lit ${fichier.name}…`, data.lu / fichier.size);
        } else {
          dire("Le programme tourne…");
        }
      };
      travailleur.onerror = (e) => {
        e.preventDefault();
        echec(e.message ?? "");
      };
      dire("Démarrage du programme…");
      travailleur.postMessage({ fichier });
    });
  }

  // Without a worker, as before one: the file read whole into memory, and
  // the program on the page's thread, which answers nothing until it ends.
  async function surLaPage(fichier, signal) {
    dire(`Lecture de ${fichier.name}…`);
    let octets;
    try {
      octets = new Uint8Array(await fichier.arrayBuffer());
    } catch {
      throw ILLISIBLE;
    }
    if (signal.aborted) throw signal.reason;
    dire("Le programme tourne sur la page même, qui ne répond plus jusqu'à la fin…");
    // Let the words show before the page stops.
    await new Promise((resolve) => setTimeout(resolve, 50));
    if (signal.aborted) throw signal.reason;
    const resultat = await executer((FS) => FS.writeFile("ballon.BMP", octets, { canOwn: true }));
    return { ...resultat, images: false };
  }

  // 3. Show the console text and both pictures, and offer the copy.
  async function montrer(fichier, { texte, copie: blob, images }, signal) {
    journal.textContent = texte;
    adresse = URL.createObjectURL(blob);
    if (blob.size === 0) {
      copie.textContent = "Le programme a écrit une copie vide (0 octet) : il n'y a rien à télécharger.";
    } else {
      const taille = blob.size.toLocaleString("fr-FR");
      const lien = document.createElement("a");
      lien.href = adresse;
      lien.download = "ballon_jaune.BMP";
      lien.textContent = `Télécharger ballon_jaune.BMP (${taille} octets)`;
      copie.replaceChildren(lien);
      dire("Remise de la copie au navigateur…");
      // A browser may refuse to keep a large copy (Debian's Chromium refused
      // one of 505 MiB on a 24 GiB machine). A refused one fails its first
      // read at once, a kept one is read once the browser holds it all: the
      // link is offered meanwhile, and taken back if the copy was refused.
      try {
        await blob.slice(blob.size - 1).arrayBuffer();
      } catch {
        if (!signal.aborted) copie.textContent = `Le navigateur n'a pas pu garder la copie (${taille} octets) : elle ne peut pas être téléchargée.`;
      }
    }
    if (signal.aborted) return;
    dire("Dessin des images…");
    let paire = null;
    if (images) paire = await dansUnAutre([fichier, blob], signal).catch(() => null);
    if (signal.aborted) return;
    // Where no worker can read them, the page draws them, and waits meanwhile.
    const [originale, copiee] = paire ?? [await vignette(fichier, plus), await vignette(blob, plus)];
    if (signal.aborted) {
      originale?.close();
      copiee?.close();
      return;
    }
    dessiner(cadreOriginale, originale, `Image choisie, ${fichier.name}`);
    dessiner(cadreCopie, copiee, "Copie ballon_jaune.BMP");
    avancement.hidden = true;
    etat.textContent = `Terminé : ${fichier.name} traité.`;
  }

  // Both pictures drawn in a worker, off the page's thread.
  function dansUnAutre(blobs, signal) {
    return new Promise((resolve, reject) => {
      const travailleur = new Worker(source);
      signal.addEventListener("abort", () => {
        travailleur.terminate();
        reject(signal.reason);
      });
      travailleur.onmessage = ({ data }) => {
        travailleur.terminate();
        resolve(data.images);
      };
      travailleur.onerror = (e) => {
        e.preventDefault();
        travailleur.terminate();
        reject(new Error(e.message));
      };
      travailleur.postMessage({ images: blobs, plus });
    });
  }

  // Only a picture the browser could decode goes in, never a broken one.
  function dessiner(cadre, image, description) {
    if (!image) {
      const p = document.createElement("p");
      p.textContent = "Le navigateur ne sait pas afficher ce fichier comme une image.";
      cadre.replaceChildren(p);
      return;
    }
    const toile = document.createElement("canvas");
    toile.width = image.width;
    toile.height = image.height;
    toile.getContext("bitmaprenderer").transferFromImageBitmap(image);
    toile.setAttribute("role", "img");
    toile.setAttribute("aria-label", description);
    cadre.replaceChildren(toile);
  }
}
