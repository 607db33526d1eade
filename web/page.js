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

// What the page reads of the picture's header itself, from its first bytes
// (54 at most): the file header as the program reads it, a short file
// counted as zero-filled, and what the picture's own header says, or why it
// cannot be read.
function lireEntete(octets) {
  const entete = new Uint8Array(14);
  entete.set(octets.subarray(0, 14));
  const champ = new DataView(entete.buffer);
  const lu = { entete, longueur: octets.length, taille: champ.getUint32(2, true), debut: champ.getUint32(10, true) };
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
  const octets = (n) => `${nombre(n)} octet${n > 1 ? "s" : ""}`;
  const hexa = (liste) => [...liste].map((b) => b.toString(16).toUpperCase().padStart(2, "0")).join(" ");
  // As the console writes it; the program refuses 2 GiB or more.
  const commeLaConsole = (n) => (n > 2 ** 31 - 1 ? `${n} : 2 Gio ou plus` : String(n));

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
        explication.replaceChildren(element("p", {}, "Le navigateur n'a pas pu lire ce fichier : il a peut-être été " +
          "déplacé ou effacé depuis qu'il a été choisi. Le programme n'a rien lu, et n'a rien écrit."));
      } else {
        etat.textContent = "Le programme s'est arrêté avant la fin.";
        explication.replaceChildren(element("p", {}, "Le programme s'est arrêté avant d'écrire sa copie : il n'y a rien à expliquer."));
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
    dire("Explication de ce que le programme a fait…");
    try {
      await expliquer(fichier, texte, blob, signal);
    } catch {
      if (!signal.aborted) explication.replaceChildren(element("p", {}, `La page n'a pas pu relire ${fichier.name} ou sa copie.`));
    }
    if (signal.aborted) return;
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

  // 4. Say what the program read and wrote, from the file and the copy.
  async function expliquer(fichier, texte, copie, signal) {
    const lu = lireEntete(new Uint8Array(await fichier.slice(0, 54).arrayBuffer()));
    const { taille, debut, image } = lu;
    const erreur = texte.includes("erreur");
    const parties = [element("h3", {}, "L'en-tête du fichier")];
    if (fichier.size === 0) {
      parties.push(element("p", {}, "Le fichier est vide (0 octet) : le programme lit un en-tête de zéros, donc une " +
        "taille de 0 et un début de l'image à 0, et il écrit une copie vide."));
    } else if (fichier.size < 14) {
      parties.push(element("p", {}, `Le fichier n'a que ${octets(fichier.size)} : le programme compte les octets ` +
        "d'en-tête qui lui manquent comme des zéros."));
    }
    const champTaille = lu.entete.subarray(2, 6);
    parties.push(
      element("p", {}, "Les nombres de l'en-tête sont écrits octet de poids faible en premier : " +
        `${hexa(champTaille)} se lit ${hexa([...champTaille].reverse())} en hexadécimal, soit ${taille}.`),
      tableau("Les 14 octets de l'en-tête du fichier, en hexadécimal", ["Octets", "Champ", "Hexadécimal", "En décimal"], [
        ["0–1", "signature", hexa(lu.entete.subarray(0, 2)), ""],
        ["2–5", "taille du fichier", hexa(champTaille), commeLaConsole(taille)],
        ["6–9", "réservé", hexa(lu.entete.subarray(6, 10)), ""],
        ["10–13", "début de l'image", hexa(lu.entete.subarray(10, 14)), commeLaConsole(debut)],
      ]),
    );

    if (erreur) {
      parties.push(element("h3", {}, "Pourquoi « erreur »"), element("p", {}, pourquoiErreur(texte, taille, debut)));
    } else if (copie.size > 0) {
      parties.push(element("h3", {}, "Les premiers groupes de trois octets"));
      if (debut >= copie.size) {
        parties.push(element("p", {}, `Le début de l'image (${debut}) n'est pas avant la fin de la taille déclarée ` +
          `(${taille}) : il n'y a aucun groupe de trois octets à changer.`));
      } else {
        const fin = Math.min(debut + 24, copie.size);
        const avant = new Uint8Array(fin - debut); // a short file counts as zero-filled
        avant.set(new Uint8Array(await fichier.slice(debut, fin).arrayBuffer()));
        const apres = new Uint8Array(await copie.slice(debut, fin).arrayBuffer());
        const lignes = [];
        for (let g = 0; debut + 3 * g < fin && g < 8; g++) {
          const [a, b] = [3 * g, Math.min(3 * g + 3, fin - debut)];
          lignes.push([String(g + 1), `${debut + a}–${debut + b - 1}`, hexa(avant.subarray(a, b)), marque(avant.subarray(a, b), apres.subarray(a, b))]);
        }
        parties.push(
          element("p", {}, `À partir de l'octet ${debut}, le début de l'image, le programme coupe les octets en groupes ` +
            "de trois et met à 255 (FF) le deuxième et le troisième de chaque groupe. Les octets qu'il a changés sont " +
            "marqués, en gras et soulignés."),
          tableau(`Les ${lignes.length} premiers groupes, avant et après`, ["Groupe", "Octets", "Avant", "Après"], lignes),
        );
      }
      parties.push(element("h3", {}, "Les octets changés"));
      const compte = element("p", {}, "Comptage des octets changés…");
      parties.push(compte);
      parties.push(element("h3", {}, "La taille du fichier"), element("p", {}, tailles(fichier.size, taille)));
      parties.push(element("h3", {}, "Ce que dit l'en-tête de l'image"), ...enteteImage(image));
      explication.replaceChildren(...parties);
      const changes = await compter(fichier, copie, signal);
      const sur = copie.size > 1 ? `les ${nombre(copie.size)}` : "l'octet";
      if (changes !== null) compte.textContent = `Le programme a changé ${octets(changes)} sur ${sur} de la taille déclarée.`;
      return;
    }
    explication.replaceChildren(...parties);
  }

  // The input against the output over the declared size, a short input
  // counted as zero-filled, 16 MiB at a time: no second whole copy, and the
  // page answers between two slices.
  async function compter(fichier, copie, signal) {
    const TRANCHE = 16 << 20;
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
    if (!texte.startsWith("fichier ouvert")) return "Le programme n'a pas pu ouvrir le fichier : il écrit « erreur » et rien d'autre.";
    const MAXIMUM = 2 ** 31 - 1;
    if (taille > MAXIMUM || debut > MAXIMUM) {
      const champ = taille > MAXIMUM ? `La taille déclarée, ${nombre(taille)} octets,` : `Le début de l'image déclaré, ${nombre(debut)},`;
      return `${champ} atteint 2 Gio ou plus : le programme garde la taille et le début dans des entiers signés de ` +
        "32 bits, qui s'arrêtent juste avant 2 Gio (2 147 483 648). Il refuse le fichier, écrit « erreur » et une copie vide.";
    }
    return `Le programme n'a pas pu réserver les ${nombre(taille)} octets que l'en-tête déclare : c'est plus que ` +
      `les ${memoire} de mémoire que cette page lui donne. Il écrit « erreur » et une copie vide ; installé sur un ` +
      "ordinateur, le programme irait jusqu'au bout.";
  }

  function tailles(reelle, declaree) {
    if (reelle === declaree) return `Le fichier fait ${octets(reelle)}, autant que son en-tête en déclare.`;
    const debut = `Le fichier fait ${octets(reelle)}, mais son en-tête en déclare ${nombre(declaree)} : `;
    if (reelle < declaree) return `${debut}le programme a rempli le reste de la copie de zéros.`;
    return `${debut}le programme a laissé de côté les ${octets(reelle - declaree)} de la fin.`;
  }

  const COMPRESSIONS = ["aucune", "RLE 8 bits", "RLE 4 bits", "champs de bits", "JPEG", "PNG", "champs de bits avec alpha"];

  // The picture's own header, and what the copy looks like because of it.
  function enteteImage(image) {
    if (image.illisible) {
      const annonce = image.dib === null ? "" : ` (il annonce ${octets(image.dib)})`;
      return [element("p", {}, `L'en-tête de l'image est trop court ou trop étrange pour être lu${annonce} : ` +
        "la page ne devine rien de ses pixels.")];
    }
    const { dib, largeur, hauteur, bits, compression } = image;
    const lignes = Math.abs(hauteur);
    const liste = element("dl", {});
    for (const [terme, valeur] of [
      ["Taille de cet en-tête", `${octets(dib)}${dib === 12 ? " (en-tête OS/2)" : ""}`],
      ["Largeur", `${nombre(largeur)} pixels`],
      ["Hauteur", `${nombre(lignes)} pixels${hauteur < 0 ? ", rangés de haut en bas" : ""}`],
      ["Bits par pixel", String(bits)],
      ["Compression", `${compression} (${COMPRESSIONS[compression] ?? "inconnue"})`],
    ]) liste.append(element("dt", {}, terme), element("dd", {}, valeur));
    let phrases;
    if (bits !== 24 || compression !== 0) {
      const sorte = bits !== 24 ? `Cette image a ${bits} bits par pixel` : "Cette image est compressée";
      phrases = `${sorte} : ses octets ne sont pas des pixels bleu-vert-rouge de trois octets. Le programme change ` +
        "des octets qui ne sont pas des pixels bleu-vert-rouge : les couleurs de la copie ne sont pas simplement jaunes.";
    } else {
      const rangee = largeur * 3;
      const remplissage = (4 - (rangee % 4)) % 4;
      const ligne = rangee + remplissage;
      phrases = `Chaque ligne de ${nombre(largeur)} pixels fait ${octets(rangee)}, plus ${octets(remplissage)} de ` +
        `remplissage pour arriver à un multiple de 4 : ${octets(ligne)} en tout. Les groupes de trois du programme ` +
        "courent d'une ligne à la suivante, remplissage compris. ";
      if (remplissage === 0) {
        phrases += "Une ligne est donc un multiple de 3 octets : chaque groupe tombe sur un pixel, qui garde son bleu " +
          "et prend 255 de vert et de rouge. La copie est jaune.";
      } else if (remplissage === 3) {
        phrases += `${nombre(ligne)} est un multiple de 3 : les groupes restent alignés sur les pixels d'une ligne à ` +
          "l'autre, et la copie est jaune. Le programme met aussi à 255 deux des trois octets de remplissage de " +
          "chaque ligne, qu'aucune visionneuse ne montre.";
      } else if (lignes === 1) {
        phrases += `${nombre(ligne)} n'est pas un multiple de 3, mais l'image n'a qu'une ligne : elle ne montre ` +
          "pas de rayure, et la copie est jaune.";
      } else {
        phrases += `${nombre(ligne)} n'est pas un multiple de 3 : d'une ligne à la suivante, les groupes se décalent ` +
          `de ${octets(remplissage)}. Une ligne sur trois garde son bleu et devient jaune ; les autres gardent leur ` +
          "rouge ou leur vert à la place. La copie est rayée.";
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
