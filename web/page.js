"use strict";
// The page: it takes a file, says how the run goes, and shows what the
// program printed and wrote, both pictures, and what it all means. The
// program runs in a worker made from this same script (travailleur.js), or
// here where no worker can start.

// A step of the page's own over a large picture takes at most TRANCHE bytes
// (a part of the copy that it takes in, a slice that it counts): between two,
// the page answers.
const TRANCHE = 4 << 20;

function page(script) {
  const par = (id) => document.getElementById(id);
  const entree = par("fichier");
  const etat = par("etat");
  const avancement = par("avancement");
  const journal = par("console");
  const lienCopie = par("copie");
  const cadres = [par("image-originale"), par("image-copie")];
  const tousLesOctets = vueDesOctets(cadres);
  const explication = par("explication-contenu");
  const memoire = par("memoire").textContent;
  const MEMOIRE = Number(par("memoire").dataset.octets); // the program's, in bytes
  const source = URL.createObjectURL(new Blob([script], { type: "text/javascript" }));
  let tour = new AbortController(); // the run shown: a new choice aborts it
  let adresse = null; // the copy's blob: URL, released by the next run
  // The pictures are drawn at most at the screen's size.
  const plus = Math.max(screen.width, screen.height) * devicePixelRatio;
  const PAS_DE_TRAVAILLEUR = new Error("no worker");
  const ILLISIBLE = new Error("unreadable");
  // A file that has gone since it was chosen cannot be read.
  const illisible = (raison) => /NotFound|NotReadable/.test(raison);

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
  const finir = (texte) => {
    avancement.hidden = true;
    etat.textContent = texte;
  };
  const section = (blocs) => explication.replaceChildren(...rendre(blocs));

  async function lancer(fichier) {
    tour.abort();
    tour = new AbortController();
    const { signal } = tour;
    if (adresse) URL.revokeObjectURL(adresse);
    adresse = null;
    journal.textContent = "";
    lienCopie.textContent = "";
    for (const cadre of cadres) cadre.replaceChildren();
    tousLesOctets.effacer();
    section([{ texte: "Le programme n'a pas encore fini." }]);
    let fin;
    try {
      fin = await dansUnTravailleur(fichier, signal).catch((e) => {
        if (e !== PAS_DE_TRAVAILLEUR) throw e;
        return surLaPage(fichier, signal);
      });
    } catch (e) {
      if (signal.aborted) return;
      if (e === ILLISIBLE) {
        finir(`Impossible de lire ${fichier.name}.`);
        section([{ texte: "Le navigateur n'a pas pu lire ce fichier\u00a0: il a peut-être été déplacé ou effacé depuis " +
          "qu'il a été choisi. Le programme n'a rien lu, et n'a rien écrit." }]);
      } else {
        finir("Le programme s'est arrêté avant la fin.");
        section([{ texte: "Le programme s'est arrêté avant d'écrire sa copie\u00a0: il n'y a rien à expliquer." }]);
      }
      return;
    }
    if (!signal.aborted) await montrer(fichier, fin, signal);
  }

  // What the worker says of the read, in the status line.
  function avance(fichier, lu, sur) {
    if (lu < sur) dire(`Lecture de ${fichier.name}…`, lu / sur);
    else dire("Le programme tourne…");
  }

  // 2. Run the program in a worker, as travailleur.js says, and say how far
  // it has got. A worker that the browser or its policy refuses fails before
  // its first message. Gives the worker's "fin", the copy as a Blob, and
  // whether the page read the file for it.
  function dansUnTravailleur(fichier, signal) {
    return new Promise((resolve, reject) => {
      let travailleur;
      try {
        travailleur = new Worker(source);
      } catch {
        reject(PAS_DE_TRAVAILLEUR);
        return;
      }
      let parti = false;
      let parLaPage = false;
      const arreter = (raison) => {
        travailleur.terminate();
        reject(raison);
      };
      signal.addEventListener("abort", () => arreter(signal.reason));
      travailleur.onmessage = async ({ data }) => {
        if (data.type === "parti") {
          parti = true;
          dire(`Lecture de ${fichier.name}…`);
        } else if (data.type === "lire") {
          parLaPage = true;
          envoyer(travailleur, fichier, data, signal).catch(() => arreter(ILLISIBLE));
        } else if (data.type === "avance") {
          avance(fichier, data.lu, data.sur);
        } else if (data.type === "arret") {
          arreter(illisible(data.raison) ? ILLISIBLE : new Error(data.raison));
        } else if (data.type === "fin") {
          travailleur.terminate();
          // A new choice meanwhile has rejected this run already.
          const copie = Array.isArray(data.copie) ? await enBlob(data.copie, signal) : data.copie;
          if (copie) resolve({ ...data, copie, parLaPage });
        }
      };
      travailleur.onerror = (e) => {
        e.preventDefault();
        arreter(parti ? new Error(e.message) : PAS_DE_TRAVAILLEUR);
      };
      dire("Démarrage du programme…");
      travailleur.postMessage({ type: "executer", fichier, memoire: MEMOIRE, plus });
    });
  }

  // The bytes that a worker which may not read the file asks for, a chunk at
  // a time, each handed over, then an empty last one.
  async function envoyer(travailleur, fichier, { debut, fin }, signal) {
    for await (const morceau of morceaux(fichier.slice(debut, fin))) {
      if (signal.aborted) return;
      const seul = morceau.byteOffset === 0 && morceau.byteLength === morceau.buffer.byteLength;
      const octets = seul ? morceau.buffer : morceau.slice().buffer;
      travailleur.postMessage({ type: "morceau", octets, dernier: false }, [octets]);
    }
    travailleur.postMessage({ type: "morceau", octets: new ArrayBuffer(0), dernier: true });
  }

  // The copy's bytes into a Blob by parts, so that the page answers between
  // two: WebKit copies each part on the page's thread.
  async function enBlob(morceaux, signal) {
    const parties = [];
    for (const morceau of morceaux) {
      for (let k = 0; k < morceau.byteLength; k += TRANCHE) {
        parties.push(new Blob([new Uint8Array(morceau, k, Math.min(TRANCHE, morceau.byteLength - k))]));
        await new Promise((resolve) => setTimeout(resolve));
        if (signal.aborted) return null;
      }
    }
    return new Blob(parties, { type: "image/bmp" });
  }

  // Without a worker, as before one: the same run, on the page's thread,
  // which answers nothing while the program runs.
  async function surLaPage(fichier, signal) {
    dire(`Lecture de ${fichier.name}…`);
    const lire = (debut, fin) => morceaux(fichier.slice(debut, fin));
    const o = { memoire: MEMOIRE, plus, enOctets: false };
    o.avance = (lu, sur) => {
      if (signal.aborted) throw signal.reason;
      if (lu < sur) return avance(fichier, lu, sur);
      dire("Le programme tourne sur la page même, qui ne répond plus jusqu'à la fin…");
      // Let the words show before the page stops.
      return new Promise((resolve) => setTimeout(resolve, 50));
    };
    try {
      return { ...await tourner(fichier, lire, o), parLaPage: true };
    } catch (e) {
      throw signal.aborted ? e : illisible(e.name) ? ILLISIBLE : e;
    }
  }

  // 3. Show the console text and both pictures, offer the copy, and say
  // what it all means.
  async function montrer(fichier, { texte, copie, images, parLaPage }, signal) {
    journal.textContent = texte;
    adresse = URL.createObjectURL(copie);
    const gardee = await offrir(copie, signal);
    if (signal.aborted) return;
    dire("Dessin des images…");
    const [originale, copiee] = await completer([fichier, copie], images, parLaPage, signal);
    if (signal.aborted) {
      originale?.close?.();
      copiee?.close?.();
      return;
    }
    dessiner(cadres[0], originale, `Image choisie, ${fichier.name}`, fichier.size);
    dessiner(cadres[1], copiee, "Copie ballon_jaune.BMP", copie.size);
    await tousLesOctets.montrer(fichier, copie, gardee, texte, signal);
    dire("Explication de ce que le programme a fait…");
    try {
      await expliquerIci(fichier, texte, copie, gardee, signal);
    } catch {
      if (!signal.aborted) section([{ texte: `La page n'a pas pu relire ${fichier.name} ou sa copie.` }]);
    }
    if (!signal.aborted) finir(`Terminé\u00a0: ${fichier.name} traité.`);
  }

  // The link to the copy, and whether the browser kept it. A browser may
  // refuse to keep a large copy (Debian's Chromium refused one of 505 MiB on
  // a 24 GiB machine). A refused one fails its first read at once, a kept one
  // is read once the browser holds it all: the link is offered meanwhile,
  // and taken back if the copy was refused.
  async function offrir(copie, signal) {
    if (copie.size === 0) {
      lienCopie.textContent = "Le programme a écrit une copie vide (0\u00a0octet)\u00a0: il n'y a rien à télécharger.";
      return true;
    }
    const taille = nombre(copie.size);
    lienCopie.replaceChildren(element("a", { href: adresse, download: "ballon_jaune.BMP" },
      `Télécharger ballon_jaune.BMP (${taille}\u00a0octets)`));
    dire("Remise de la copie au navigateur…");
    try {
      await copie.slice(copie.size - 1).arrayBuffer();
      return true;
    } catch {
      if (!signal.aborted) lienCopie.textContent = `Le navigateur n'a pas pu garder la copie (${taille}\u00a0octets)\u00a0: elle ne peut pas être téléchargée.`;
      return false;
    }
  }

  // Each picture that the worker could not draw from the bytes, as the
  // browser decodes it: in another worker where workers may read a Blob,
  // here otherwise, which then waits.
  async function completer(blobs, images, parLaPage, signal) {
    const manquent = blobs.map((blob, i) => (images[i] || blob.size === 0 ? null : blob));
    if (!manquent.some(Boolean)) return images;
    let decodees = parLaPage ? null : await dansUnAutre(manquent, signal).catch(() => null);
    if (signal.aborted) return images;
    decodees ??= await Promise.all(manquent.map((blob) => blob && decodeeIci(blob)));
    return images.map((image, i) => image ?? decodees[i]);
  }

  // Pictures decoded in a worker, off the page's thread.
  function dansUnAutre(images, signal) {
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
      travailleur.postMessage({ type: "dessiner", images, plus });
    });
  }

  // Only a picture the browser could decode goes in, never a broken one: an
  // ImageBitmap at its size, or a decoded image element, brought down to at
  // most the screen's size. It is drawn into the canvas there and then, so
  // that what shows is there as soon as the canvas is.
  function dessiner(cadre, image, description, taille) {
    if (!image) {
      cadre.replaceChildren(element("p", {}, taille === 0 ? "Ce fichier est vide\u00a0: il n'y a rien à afficher." :
        "Le navigateur ne sait pas afficher ce fichier comme une image."));
      return;
    }
    const [largeur, hauteur] = image instanceof ImageBitmap ? [image.width, image.height] :
      ajuster(image.naturalWidth, image.naturalHeight, plus);
    const toile = element("canvas", { width: largeur, height: hauteur, role: "img", "aria-label": description });
    toile.getContext("2d").drawImage(image, 0, 0, largeur, hauteur);
    image.close?.();
    cadre.replaceChildren(toile);
  }

  // 4. What the program read and wrote, from the file and the copy. A
  // refused copy cannot be read: its bytes are then left out. The count of
  // the changed bytes follows once it is made. A new choice meanwhile leaves
  // the section to the new run.
  async function expliquerIci(fichier, texte, copie, gardee, signal) {
    const lu = lireEntete(await octetsDe(fichier, 0, ENTETES));
    const faits = { lu, texte, tailleFichier: fichier.size, tailleCopie: copie.size, gardee, avant: null, apres: null,
      memoire, changes: null };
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
    faits.changes = await changees(fichier, copie, signal);
    if (faits.changes !== null) section(expliquer(faits));
  }

  const octetsDe = async (blob, debut, fin) => new Uint8Array(await blob.slice(debut, fin).arrayBuffer());

  // The bytes that differ between the file and the copy over the declared
  // size, a short file counted as zero-filled, a slice at a time; null if a
  // new choice came meanwhile.
  async function changees(fichier, copie, signal) {
    let n = 0;
    for (let debut = 0; debut < copie.size; debut += TRANCHE) {
      const fin = Math.min(copie.size, debut + TRANCHE);
      const [avant, apres] = await Promise.all([octetsDe(fichier, debut, fin), octetsDe(copie, debut, fin)]);
      if (signal.aborted) return null;
      for (let i = 0; i < apres.length; i++) if (apres[i] !== (i < avant.length ? avant[i] : 0)) n++;
    }
    return n;
  }
}
