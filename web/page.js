"use strict";
// Runs ballon_jaune (ballonJaune, just above) on a file the user gives, in
// this page: take the file, run the program, show and offer the result.
(() => {
  const entree = document.getElementById("fichier");
  const etat = document.getElementById("etat");
  const journal = document.getElementById("console");
  const copie = document.getElementById("copie");
  const cadreOriginale = document.getElementById("image-originale");
  const cadreCopie = document.getElementById("image-copie");
  let tour = 0; // the latest run: an older one that ends later shows nothing
  let adresses = []; // blob: URLs of the run shown, released by the next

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

  async function lancer(fichier) {
    const ceTour = ++tour;
    for (const adresse of adresses) URL.revokeObjectURL(adresse);
    adresses = [];
    journal.textContent = "";
    copie.textContent = "";
    cadreOriginale.replaceChildren();
    cadreCopie.replaceChildren();
    etat.textContent = `Lecture de ${fichier.name}…`;
    let octets;
    try {
      octets = new Uint8Array(await fichier.arrayBuffer());
    } catch {
      if (ceTour === tour) etat.textContent = `Impossible de lire ${fichier.name}.`;
      return;
    }
    if (ceTour !== tour) return;
    etat.textContent = "Le programme tourne…";
    let resultat;
    try {
      resultat = await executer(octets);
    } catch {
      if (ceTour === tour) etat.textContent = "Le programme s'est arrêté avant la fin.";
      return;
    }
    if (ceTour !== tour) return;
    montrer(fichier, resultat);
  }

  // 2. Run the program: a new instance each time, the file as its ballon.BMP
  // (handed over, not copied), standard input at its end at once so that it
  // does not wait for ENTER, standard output kept byte for byte.
  function executer(octets) {
    return new Promise((resolve, reject) => {
      const sortie = [];
      ballonJaune({
        stdin: () => null,
        stdout: (octet) => sortie.push(octet & 0xff),
        stderr: () => {},
        preRun: [(programme) => programme.FS.writeFile("ballon.BMP", octets, { canOwn: true })],
        postRun: [(programme) => {
          // The copy as the in-memory file holds it: FS.readFile would copy
          // it once more. An empty file holds no array at all.
          const noeud = programme.FS.lookupPath("ballon_jaune.BMP").node;
          resolve({
            texte: new TextDecoder().decode(Uint8Array.from(sortie)),
            octets: noeud.contents ? noeud.contents.subarray(0, noeud.usedBytes) : new Uint8Array(0),
          });
        }],
        onAbort: reject,
      }).catch(reject);
    });
  }

  // 3. Show the console text and both pictures, and offer the copy.
  async function montrer(fichier, { texte, octets }) {
    const ceTour = tour;
    journal.textContent = texte;
    const blob = new Blob([octets], { type: "image/bmp" });
    const adresseOriginale = URL.createObjectURL(fichier);
    const adresseCopie = URL.createObjectURL(blob);
    adresses.push(adresseOriginale, adresseCopie);
    image(cadreOriginale, adresseOriginale, `Image choisie, ${fichier.name}`);
    image(cadreCopie, adresseCopie, "Copie ballon_jaune.BMP");
    if (blob.size === 0) {
      copie.textContent = "Le programme a écrit une copie vide (0 octet) : il n'y a rien à télécharger.";
    } else {
      const taille = blob.size.toLocaleString("fr-FR");
      const lien = document.createElement("a");
      lien.href = adresseCopie;
      lien.download = "ballon_jaune.BMP";
      lien.textContent = `Télécharger ballon_jaune.BMP (${taille} octets)`;
      copie.replaceChildren(lien);
      // A browser may refuse to keep a large copy (Debian's Chromium refused
      // one of 505 MiB on a 24 GiB machine). A refused one fails its first
      // read at once, a kept one is read once the browser holds it all: the
      // link is offered meanwhile, and taken back if the copy was refused.
      try {
        await blob.slice(blob.size - 1).arrayBuffer();
      } catch {
        if (ceTour === tour) copie.textContent = `Le navigateur n'a pas pu garder la copie (${taille} octets) : elle ne peut pas être téléchargée.`;
      }
    }
    if (ceTour === tour) etat.textContent = `Terminé : ${fichier.name} traité.`;
  }

  // Only a picture the browser could decode goes in, never a broken one.
  async function image(cadre, adresse, description) {
    const ceTour = tour;
    const img = new Image();
    img.alt = description;
    img.src = adresse;
    let lisible = true;
    try {
      await img.decode();
    } catch {
      lisible = false;
    }
    if (ceTour !== tour) return;
    if (lisible) {
      cadre.replaceChildren(img);
    } else {
      const p = document.createElement("p");
      p.textContent = "Le navigateur ne sait pas afficher ce fichier comme une image.";
      cadre.replaceChildren(p);
    }
  }
})();
