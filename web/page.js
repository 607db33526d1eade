"use strict";
// Runs ballon_jaune (ballonJaune, just above) on a file the user gives. This
// same script is the page's and, from a blob: URL, the worker's that runs the
// program off the page's thread.

// The worker reads the file by slices of LECTURE bytes: no second whole copy,
// and fewer, larger reads go faster through the browser (bench/page.mjs). A
// step on the page's thread takes at most TRANCHE bytes of a large picture, a
// part of the copy that it takes in or a slice that it counts: between two,
// the page answers.
const LECTURE = 16 << 20;
const TRANCHE = 4 << 20;

if (typeof document === "undefined") travailleur();
else page(document.currentScript.textContent);

// Runs the program once, a new instance each time: `preparer` puts the file
// in its folder as ballon.BMP. Standard input is at its end at once, so that
// it does not wait for ENTER; standard output is kept byte for byte. Its
// ballon_jaune.BMP is a device whose writes go straight into the parts of a
// Blob: the copy is made once, from the program's own buffer. `vue`, if
// given, takes the copy's pixels as they go by. With `enOctets` the copy
// comes as the bytes of each write instead, for the page to make the Blob
// (see enBlob).
function executer(preparer, vue = null, enOctets = false) {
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
          write(flux, tampon, debut, longueur, position) {
            // The program's memory comes as signed bytes.
            const octets = new Uint8Array(tampon.buffer, tampon.byteOffset + debut, longueur);
            parties.push(enOctets ? octets.slice() : new Blob([octets]));
            vue?.prendre(position, octets);
            return longueur;
          },
        });
        FS.mkdev("ballon_jaune.BMP", 0o666, copie);
        preparer(FS);
      }],
      postRun: [() => resolve({
        texte: new TextDecoder().decode(Uint8Array.from(sortie)),
        copie: enOctets ? parties : new Blob(parties, { type: "image/bmp" }),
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
    let vues;
    if (data.fichier) {
      const { fichier } = data;
      let entete;
      try {
        entete = new Uint8Array(new FileReaderSync().readAsArrayBuffer(fichier.slice(0, 54)));
      } catch {
        postMessage({ octets: "demandés" });
        return;
      }
      vues = vuesDirectes(entete, fichier.size, data.plus);
      // What the program did not read of the picture's rows is read here.
      const lire = (debut, fin) => new Uint8Array(new FileReaderSync().readAsArrayBuffer(fichier.slice(debut, fin)));
      vues.lire = lire;
      preparer = (FS) => monter(FS, fichier, vues.originale);
    } else {
      ({ vues, preparer } = enMemoire(new Uint8Array(data.octets), data.plus));
    }
    // Where it may not read a Blob, a worker is in WebKit, which also makes
    // the page's thread take in every Blob that a worker makes, and hold
    // still meanwhile: the copy goes to the page as bytes.
    const enOctets = !data.fichier;
    let resultat;
    try {
      resultat = await executer((FS) => {
        postMessage({ parti: true }); // the program has compiled
        preparer(FS);
      }, vues.copie, enOctets);
    } catch (e) {
      postMessage({ arret: `${e.name}: ${e.message}` });
      return;
    }
    // The Blob goes to the page by reference, the pictures drawn from the
    // bytes are handed over. Otherwise, where the worker could read the
    // File, another can draw them.
    const vignettes = await dessinees(vues);
    const octets = enOctets ? resultat.copie.map((o) => o.buffer) : [];
    postMessage({ ...resultat, vignettes, images: Boolean(data.fichier) }, [...(vignettes ?? []), ...octets].filter(Boolean));
  };
}

// Bytes held in memory as ballon.BMP, handed to the program without a copy,
// and the original's view drawn from them at once.
function enMemoire(octets, plus) {
  const vues = vuesDirectes(octets.subarray(0, 54), octets.length, plus);
  vues.originale?.prendre(0, octets);
  return { vues, preparer: (FS) => FS.writeFile("ballon.BMP", octets, { canOwn: true }) };
}

// The File as ballon.BMP in the program's folder ("/"), read in place.
// WORKERFS reads a request through one buffer of its size, and the program
// asks for the whole picture at once: by slices there is no second whole
// copy, and the page can show how far the read has got.
function monter(FS, fichier, vue) {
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
        const n = lire(flux, tampon, debut + lu, Math.min(longueur - lu, LECTURE), position + lu);
        if (n === 0) break;
        vue?.prendre(position + lu, new Uint8Array(tampon.buffer, tampon.byteOffset + debut + lu, n));
        lu += n;
        if (n === LECTURE || position + lu === fichier.size) postMessage({ lu: position + lu });
      }
      return lu;
    },
  };
}

// A 24-bit uncompressed picture with a plain 40-byte header, whose rows lie
// whole in the file and in its declared size, is drawn straight from its
// bytes as they go by: the original as the program reads it, the copy as it
// writes it. Only the pixels shown are kept, at most `plus` a side, so that
// neither picture is decoded whole, and the worker that runs the program
// draws them even where it may not read a Blob. Any other picture is left to
// the browser's own decoder (vignette, below): { originale, copie } are then
// null.
function vuesDirectes(entete, longueur, plus) {
  const { taille, debut, image } = lireEntete(entete);
  const { largeur, hauteur } = image; // both non-zero, the width positive, where it is not illisible
  const lignes = Math.abs(hauteur);
  const pas = Math.ceil((largeur * 3) / 4) * 4; // a stored row, padding included
  const fin = debut + pas * lignes;
  // "BM", one plane (uint16 at 26), and the pixels after the 54 bytes.
  const simple = entete.length >= 54 && entete[0] === 0x42 && entete[1] === 0x4d && entete[26] === 1 && entete[27] === 0 &&
    !image.illisible && image.dib === 40 && image.bits === 24 && image.compression === 0 &&
    debut >= 54 && fin <= Math.min(longueur, taille);
  if (!simple) return { originale: null, copie: null };
  const [l, h] = ajuster(largeur, lignes, plus);
  // The pixel nearest the centre of each one shown; rows are stored bottom
  // up, unless the height is negative.
  const colonnes = Array.from({ length: l }, (_, i) => Math.floor(((i + 0.5) * largeur) / l) * 3);
  const rangees = Array.from({ length: h }, (_, j) => {
    const y = Math.floor(((j + 0.5) * lignes) / h);
    return debut + (hauteur > 0 ? lignes - 1 - y : y) * pas;
  });
  const vue = () => {
    const pixels = new Uint8ClampedArray(l * h * 4).fill(255);
    let jusqua = 0; // the end of the bytes seen, which come in order
    return {
      prendre(position, octets) {
        const bout = position + octets.length;
        rangees.forEach((rangee, j) => {
          if (rangee + pas <= position || rangee >= bout) return;
          colonnes.forEach((colonne, i) => {
            for (let c = 0; c < 3; c++) {
              const k = rangee + colonne + c - position;
              if (k >= 0 && k < octets.length) pixels[(j * l + i) * 4 + 2 - c] = octets[k]; // blue, green, red
            }
          });
        });
        jusqua = Math.max(jusqua, bout);
      },
      complete: () => jusqua >= fin,
      rangees,
      pas,
      image: () => createImageBitmap(new ImageData(pixels, l, h)),
    };
  };
  return { originale: vue(), copie: vue() };
}

// Both pictures from their views, or null where the bytes cannot draw them.
// An original whose rows the program did not read (it refused the header)
// is read here; a copy that does not hold them all (an empty one) shows
// nothing.
async function dessinees({ originale, copie, lire }) {
  if (!originale) return null;
  try {
    if (!originale.complete()) for (const rangee of originale.rangees) originale.prendre(rangee, lire(rangee, rangee + originale.pas));
    return await Promise.all([originale.image(), copie.complete() ? copie.image() : null]);
  } catch {
    return null; // the file has gone, or the browser draws nothing from bytes
  }
}

// The picture as the browser decodes it, at most `plus` pixels a side (a
// 256 MiB picture is 358 MB decoded whole), or null if it cannot. Firefox's
// createImageBitmap holds up the page's thread even from a worker, so an
// ImageDecoder comes first where there is one.
async function vignette(blob, plus) {
  if (typeof ImageDecoder === "function") {
    const decodeur = new ImageDecoder({ data: blob.stream(), type: "image/bmp" });
    // Its other promises fail too with a file that it cannot read.
    decodeur.completed.catch(() => {});
    decodeur.tracks.ready.catch(() => {});
    try {
      const { image } = await decodeur.decode();
      const [largeur, hauteur] = ajuster(image.displayWidth, image.displayHeight, plus);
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
  const [largeur, hauteur] = ajuster(image.width, image.height, plus);
  if (largeur === image.width) return image;
  const petite = await createImageBitmap(image, { resizeWidth: largeur, resizeHeight: hauteur, resizeQuality: "medium" });
  image.close();
  return petite;
}

// A picture's width and height brought down to at most `plus` a side.
function ajuster(largeur, hauteur, plus) {
  const echelle = Math.min(1, plus / Math.max(largeur, hauteur));
  return [Math.max(1, Math.round(largeur * echelle)), Math.max(1, Math.round(hauteur * echelle))];
}

// What the page reads of the picture's header itself, from its first bytes
// (54 at most): the file header as the program reads it, a short file
// counted as zero-filled, and what the picture's own header says, or why it
// cannot be read.
function lireEntete(octets) {
  const entete = new Uint8Array(14);
  entete.set(octets.subarray(0, 14));
  const champ = new DataView(entete.buffer);
  const lu = { entete, taille: champ.getUint32(2, true), debut: champ.getUint32(10, true) };
  const vue = new DataView(octets.buffer, octets.byteOffset, octets.length);
  const dib = octets.length >= 18 ? vue.getUint32(14, true) : null;
  let image = null;
  if (dib === 12 && octets.length >= 26) {
    image = { dib, largeur: vue.getUint16(18, true), hauteur: vue.getUint16(20, true), bits: vue.getUint16(24, true), compression: 0 };
  } else if (dib >= 40 && octets.length >= 34) {
    image = { dib, largeur: vue.getInt32(18, true), hauteur: vue.getInt32(22, true), bits: vue.getUint16(28, true), compression: vue.getUint32(30, true) };
  }
  const etrange = !image || image.largeur <= 0 || image.hauteur === 0 || ![1, 2, 4, 8, 16, 24, 32].includes(image.bits);
  lu.image = etrange ? { dib, illisible: true } : image;
  return lu;
}

function page(script) {
  const entree = document.getElementById("fichier");
  const etat = document.getElementById("etat");
  const avancement = document.getElementById("avancement");
  const journal = document.getElementById("console");
  const copie = document.getElementById("copie");
  const cadreOriginale = document.getElementById("image-originale");
  const cadreCopie = document.getElementById("image-copie");
  const explication = document.getElementById("explication-contenu");
  const memoire = document.getElementById("memoire").textContent;
  const source = URL.createObjectURL(new Blob([script], { type: "text/javascript" }));
  let tour = new AbortController(); // the run shown: a new choice aborts it
  let adresse = null; // the copy's blob: URL, released by the next run
  // The pictures are drawn at most at the screen's size.
  const plus = Math.max(screen.width, screen.height) * devicePixelRatio;

  function element(nom, attributs, ...enfants) {
    const e = document.createElement(nom);
    for (const [cle, valeur] of Object.entries(attributs)) e.setAttribute(cle, valeur);
    e.append(...enfants);
    return e;
  }
  const nombre = (n) => n.toLocaleString("fr-FR");
  const octets = (n) => `${nombre(n)}\u00a0octet${n > 1 ? "s" : ""}`;
  const hexa = (liste) => [...liste].map((b) => b.toString(16).toUpperCase().padStart(2, "0")).join(" ");
  // The program refuses a size or an offset of 2 GiB or more.
  const MAXIMUM = 2 ** 31 - 1;
  // As the console writes it.
  const commeLaConsole = (n) => (n > MAXIMUM ? `${n}\u00a0: 2\u00a0Gio ou plus` : String(n));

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
    explication.replaceChildren(element("p", {}, "Le programme n'a pas encore fini."));
    let resultat;
    try {
      resultat = await dansUnTravailleur(fichier, signal).catch((e) => {
        if (e !== PAS_DE_TRAVAILLEUR) throw e;
        return surLaPage(fichier, signal);
      });
    } catch (e) {
      if (signal.aborted) return;
      avancement.hidden = true;
      if (e === ILLISIBLE) {
        etat.textContent = `Impossible de lire ${fichier.name}.`;
        explication.replaceChildren(element("p", {}, "Le navigateur n'a pas pu lire ce fichier\u00a0: il a peut-être été " +
          "déplacé ou effacé depuis qu'il a été choisi. Le programme n'a rien lu, et n'a rien écrit."));
      } else {
        etat.textContent = "Le programme s'est arrêté avant la fin.";
        explication.replaceChildren(element("p", {}, "Le programme s'est arrêté avant d'écrire sa copie\u00a0: il n'y a rien à expliquer."));
      }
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
          travailleur.postMessage({ octets, plus }, [octets]);
        } else if (data.copie) {
          finir();
          // A new choice meanwhile has rejected this run already.
          if (Array.isArray(data.copie)) data.copie = await enBlob(data.copie, signal).catch(() => null);
          if (data.copie) resolve(data);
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
      travailleur.postMessage({ fichier, plus });
    });
  }

  // The copy's bytes into a Blob by parts, so that the page answers between
  // two: WebKit copies each part on the page's thread.
  async function enBlob(morceaux, signal) {
    const parties = [];
    for (const morceau of morceaux) {
      for (let k = 0; k < morceau.length; k += TRANCHE) {
        parties.push(new Blob([morceau.subarray(k, k + TRANCHE)]));
        await new Promise((resolve) => setTimeout(resolve));
        if (signal.aborted) return null;
      }
    }
    return new Blob(parties, { type: "image/bmp" });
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
    const { vues, preparer } = enMemoire(octets, plus);
    const resultat = await executer(preparer, vues.copie);
    return { ...resultat, vignettes: await dessinees(vues), images: false };
  }

  // 3. Show the console text and both pictures, and offer the copy.
  async function montrer(fichier, { texte, copie: blob, vignettes, images }, signal) {
    journal.textContent = texte;
    adresse = URL.createObjectURL(blob);
    let gardee = true;
    if (blob.size === 0) {
      copie.textContent = "Le programme a écrit une copie vide (0\u00a0octet)\u00a0: il n'y a rien à télécharger.";
    } else {
      const taille = nombre(blob.size);
      const lien = document.createElement("a");
      lien.href = adresse;
      lien.download = "ballon_jaune.BMP";
      lien.textContent = `Télécharger ballon_jaune.BMP (${taille}\u00a0octets)`;
      copie.replaceChildren(lien);
      dire("Remise de la copie au navigateur…");
      // A browser may refuse to keep a large copy (Debian's Chromium refused
      // one of 505 MiB on a 24 GiB machine). A refused one fails its first
      // read at once, a kept one is read once the browser holds it all: the
      // link is offered meanwhile, and taken back if the copy was refused.
      try {
        await blob.slice(blob.size - 1).arrayBuffer();
      } catch {
        gardee = false;
        if (!signal.aborted) copie.textContent = `Le navigateur n'a pas pu garder la copie (${taille}\u00a0octets)\u00a0: elle ne peut pas être téléchargée.`;
      }
    }
    if (signal.aborted) return;
    dire("Dessin des images…");
    let paire = vignettes;
    if (!paire && images) paire = await dansUnAutre([fichier, blob], signal).catch(() => null);
    if (signal.aborted) return;
    // Where no worker can read them, the page draws them, and waits meanwhile.
    const [originale, copiee] = paire ?? [await vignette(fichier, plus), await vignette(blob, plus)];
    if (signal.aborted) {
      originale?.close();
      copiee?.close();
      return;
    }
    dessiner(cadreOriginale, originale, `Image choisie, ${fichier.name}`, fichier.size);
    dessiner(cadreCopie, copiee, "Copie ballon_jaune.BMP", blob.size);
    dire("Explication de ce que le programme a fait…");
    try {
      await expliquer(fichier, texte, blob, gardee, signal);
    } catch {
      if (!signal.aborted) explication.replaceChildren(element("p", {}, `La page n'a pas pu relire ${fichier.name} ou sa copie.`));
    }
    if (signal.aborted) return;
    avancement.hidden = true;
    etat.textContent = `Terminé\u00a0: ${fichier.name} traité.`;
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
  function dessiner(cadre, image, description, taille) {
    if (!image) {
      cadre.replaceChildren(element("p", {}, taille === 0 ? "Ce fichier est vide\u00a0: il n'y a rien à afficher." :
        "Le navigateur ne sait pas afficher ce fichier comme une image."));
      return;
    }
    const toile = element("canvas", { width: image.width, height: image.height, role: "img", "aria-label": description });
    toile.getContext("bitmaprenderer").transferFromImageBitmap(image);
    cadre.replaceChildren(toile);
  }

  // 4. Say what the program read and wrote, from the file and the copy.
  // A refused copy cannot be read: its bytes are then left out. A new choice
  // meanwhile leaves the section to the new run.
  async function expliquer(fichier, texte, copie, gardee, signal) {
    const lu = lireEntete(new Uint8Array(await fichier.slice(0, 54).arrayBuffer()));
    if (signal.aborted) return;
    const { taille, debut, image } = lu;
    const erreur = texte.includes("erreur");
    const parties = [element("h3", {}, "L'en-tête du fichier")];
    if (fichier.size === 0) {
      parties.push(element("p", {}, "Le fichier est vide (0\u00a0octet)\u00a0: le programme lit un en-tête de zéros, donc une " +
        "taille de 0 et un début de l'image à 0, et il écrit une copie vide."));
    } else if (fichier.size < 14) {
      parties.push(element("p", {}, `Le fichier n'a que ${octets(fichier.size)}\u00a0: le programme compte les octets ` +
        "d'en-tête qui lui manquent comme des zéros."));
    }
    const champTaille = lu.entete.subarray(2, 6);
    parties.push(
      element("p", {}, "Les nombres de l'en-tête sont écrits octet de poids faible en premier\u00a0: " +
        `${hexa(champTaille)} se lit ${hexa([...champTaille].reverse())} en hexadécimal, soit ${taille}.`),
      tableau("Les 14\u00a0octets de l'en-tête du fichier, en hexadécimal", ["Octets", "Champ", "Hexadécimal", "En décimal"], [
        ["0–1", "signature", hexa(lu.entete.subarray(0, 2)), ""],
        ["2–5", "taille du fichier", hexa(champTaille), commeLaConsole(taille)],
        ["6–9", "réservé", hexa(lu.entete.subarray(6, 10)), ""],
        ["10–13", "début de l'image", hexa(lu.entete.subarray(10, 14)), commeLaConsole(debut)],
      ]),
    );

    if (erreur) {
      parties.push(element("h3", {}, "Pourquoi «\u00a0erreur\u00a0»"), element("p", {}, pourquoiErreur(texte, taille, debut)));
      explication.replaceChildren(...parties);
      return;
    }
    let compte = null;
    if (copie.size > 0) {
      parties.push(element("h3", {}, "Les premiers groupes de trois octets"));
      if (!gardee) {
        parties.push(element("p", {}, "Le navigateur n'a pas gardé la copie\u00a0: la page ne peut pas en relire les octets."));
      } else if (debut >= copie.size) {
        parties.push(element("p", {}, `Le début de l'image (${debut}) atteint ou dépasse la taille déclarée ` +
          `(${taille})\u00a0: il n'y a aucun groupe de trois octets à changer.`));
      } else {
        const fin = Math.min(debut + 24, copie.size);
        const avant = new Uint8Array(fin - debut); // a short file counts as zero-filled
        avant.set(new Uint8Array(await fichier.slice(debut, fin).arrayBuffer()));
        const apres = new Uint8Array(await copie.slice(debut, fin).arrayBuffer());
        if (signal.aborted) return;
        const lignes = [];
        for (let g = 0; debut + 3 * g < fin && g < 8; g++) {
          const [a, b] = [3 * g, Math.min(3 * g + 3, fin - debut)];
          lignes.push([String(g + 1), `${debut + a}–${debut + b - 1}`, hexa(avant.subarray(a, b)), marque(avant.subarray(a, b), apres.subarray(a, b))]);
        }
        parties.push(
          element("p", {}, `À partir de l'octet ${debut}, le début de l'image, le programme coupe les octets en groupes ` +
            "de trois et met à 255 (FF) le deuxième et le troisième de chaque groupe. Les octets qu'il a changés sont " +
            "marqués, en gras et soulignés."),
          tableau(lignes.length > 1 ? `Les ${lignes.length} premiers groupes, avant et après` : "Le premier groupe, avant et après",
            ["Groupe", "Octets", "Avant", "Après"], lignes),
        );
      }
      if (gardee) {
        compte = element("p", {}, "Comptage des octets changés…");
        parties.push(element("h3", {}, "Les octets changés"), compte);
      }
    }
    // An empty file has said it all above.
    if (fichier.size > 0) {
      parties.push(element("h3", {}, "La taille du fichier"), element("p", {}, tailles(fichier.size, taille)));
      parties.push(element("h3", {}, "Ce que dit l'en-tête de l'image"), ...enteteImage(image, copie.size));
    }
    explication.replaceChildren(...parties);
    if (!compte) return;
    const changes = await compter(fichier, copie, signal);
    const sur = copie.size > 1 ? `les ${nombre(copie.size)}` : "l'octet";
    if (changes !== null) compte.textContent = `Le programme a changé ${octets(changes)} sur ${sur} de la taille déclarée.`;
  }

  // The input against the output over the declared size, a short input
  // counted as zero-filled, a slice at a time.
  async function compter(fichier, copie, signal) {
    let changes = 0;
    for (let debut = 0; debut < copie.size; debut += TRANCHE) {
      const fin = Math.min(copie.size, debut + TRANCHE);
      const [avant, apres] = (await Promise.all([fichier.slice(debut, fin).arrayBuffer(), copie.slice(debut, fin).arrayBuffer()]))
        .map((b) => new Uint8Array(b));
      if (signal.aborted) return null;
      for (let i = 0; i < apres.length; i++) if (apres[i] !== (i < avant.length ? avant[i] : 0)) changes++;
    }
    return changes;
  }

  function pourquoiErreur(texte, taille, debut) {
    if (!texte.startsWith("fichier ouvert")) return "Le programme n'a pas pu ouvrir le fichier\u00a0: il écrit «\u00a0erreur\u00a0» et une copie vide.";
    if (taille > MAXIMUM || debut > MAXIMUM) {
      const champ = taille > MAXIMUM ? `La taille déclarée, ${nombre(taille)}\u00a0octets,` : `Le début de l'image déclaré, ${nombre(debut)},`;
      return `${champ} atteint 2\u00a0Gio ou plus\u00a0: le programme garde la taille et le début dans des entiers signés de ` +
        `32\u00a0bits, qui s'arrêtent juste avant 2\u00a0Gio (${nombre(2 ** 31)}). Il refuse le fichier, écrit «\u00a0erreur\u00a0» et une copie vide.`;
    }
    return `Le programme n'a pas pu réserver les ${nombre(taille)}\u00a0octets que l'en-tête déclare\u00a0: c'est plus que ` +
      `ce que les ${memoire} de mémoire que cette page lui donne peuvent contenir à côté du programme lui-même. ` +
      "Il écrit «\u00a0erreur\u00a0» et une copie vide\u00a0; installé sur un ordinateur, le programme irait jusqu'au bout.";
  }

  function tailles(reelle, declaree) {
    if (reelle === declaree) return `Le fichier fait ${octets(reelle)}, autant que son en-tête en déclare.`;
    const debut = `Le fichier fait ${octets(reelle)}, mais son en-tête en déclare ${nombre(declaree)}\u00a0: `;
    if (reelle < declaree) return `${debut}le programme a rempli le reste de la copie de zéros, ` +
      "et ceux qui tombent dans l'image sont colorés comme les autres octets.";
    return `${debut}le programme a laissé de côté les ${octets(reelle - declaree)} de la fin.`;
  }

  const COMPRESSIONS = ["aucune", "RLE 8\u00a0bits", "RLE 4\u00a0bits", "champs de bits", "JPEG", "PNG", "champs de bits avec alpha"];

  // The picture's own header, and what the copy looks like because of it.
  function enteteImage(image, copie) {
    if (image.illisible) {
      const annonce = image.dib === null ? "" : ` (il annonce ${octets(image.dib)})`;
      return [element("p", {}, `L'en-tête de l'image est trop court ou trop étrange pour être lu${annonce}\u00a0: ` +
        "la page ne devine rien de ses pixels.")];
    }
    const { dib, largeur, hauteur, bits, compression } = image;
    const lignes = Math.abs(hauteur);
    const liste = element("dl", {});
    for (const [terme, valeur] of [
      ["Taille de cet en-tête", `${octets(dib)}${dib === 12 ? " (en-tête OS/2)" : ""}`],
      ["Largeur", `${nombre(largeur)}\u00a0pixels`],
      ["Hauteur", `${nombre(lignes)}\u00a0pixels${hauteur < 0 ? ", rangés de haut en bas" : ""}`],
      ["Bits par pixel", String(bits)],
      ["Compression", `${compression} (${COMPRESSIONS[compression] ?? "inconnue"})`],
    ]) liste.append(element("dt", {}, terme), element("dd", {}, valeur));
    let phrases;
    if (copie === 0) {
      phrases = "La copie est vide\u00a0: elle n'a aucun pixel à montrer.";
    } else if (bits !== 24 || compression !== 0) {
      const sorte = bits !== 24 ? `Cette image a ${bits}\u00a0bit${bits > 1 ? "s" : ""} par pixel` : "Cette image est compressée";
      phrases = `${sorte}, et non 24\u00a0bits sans compression. Le programme change ` +
        "des octets qui ne sont pas des pixels bleu-vert-rouge\u00a0: les couleurs de la copie ne sont pas simplement jaunes.";
    } else {
      const rangee = largeur * 3;
      const remplissage = (4 - (rangee % 4)) % 4;
      const ligne = rangee + remplissage;
      phrases = `Chaque ligne de ${nombre(largeur)}\u00a0pixels fait ${octets(rangee)}, plus ${octets(remplissage)} de ` +
        `remplissage pour arriver à un multiple de 4\u00a0: ${octets(ligne)} en tout. Les groupes de trois du programme ` +
        "se suivent d'une ligne à la suivante, remplissage compris. ";
      if (remplissage === 0) {
        phrases += "Une ligne fait donc un multiple de 3\u00a0octets\u00a0: chaque groupe tombe sur un pixel, qui garde son bleu " +
          "et prend 255 de vert et de rouge. La copie est jaune.";
      } else if (remplissage === 3) {
        phrases += `${nombre(ligne)} est un multiple de 3\u00a0: les groupes restent alignés sur les pixels d'une ligne à ` +
          "l'autre, et la copie est jaune. Le programme met aussi à 255 deux des trois octets de remplissage de " +
          "chaque ligne, qu'aucune visionneuse ne montre.";
      } else if (lignes === 1) {
        phrases += `${nombre(ligne)} n'est pas un multiple de 3, mais l'image n'a qu'une ligne\u00a0: elle ne montre ` +
          "pas de rayure, et la copie est jaune.";
      } else {
        phrases += `${nombre(ligne)} n'est pas un multiple de 3\u00a0: d'une ligne à la suivante, les groupes se décalent ` +
          `de ${octets(remplissage)}. Une ligne sur trois seulement, à partir de la première, garde son bleu et devient ` +
          "jaune\u00a0; les autres gardent leur rouge ou leur vert à la place. La copie est rayée.";
      }
    }
    return [liste, element("p", {}, phrases)];
  }

  function tableau(titre, colonnes, lignes) {
    const entete = element("tr", {}, ...colonnes.map((c) => element("th", { scope: "col" }, c)));
    const corps = lignes.map(([premiere, ...autres]) => element("tr", {}, element("th", { scope: "row" }, premiere),
      ...autres.map((v, i) => element("td", i >= colonnes.length - 3 ? { class: "hex" } : {}, v))));
    return element("table", {}, element("caption", {}, titre), element("thead", {}, entete), element("tbody", {}, ...corps));
  }

  // The bytes after, those that changed in a <mark>.
  function marque(avant, apres) {
    const cellule = document.createDocumentFragment();
    apres.forEach((b, i) => {
      if (i > 0) cellule.append(" ");
      cellule.append(b === avant[i] ? hexa([b]) : element("mark", {}, hexa([b])));
    });
    return cellule;
  }
}
