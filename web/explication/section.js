// The section "Ce que le programme a lu et écrit" on the page: after a run,
// the facts gathered from the file and the copy that the page holds, said
// as explication.js says them.
import { octetsDe } from "../noyau/blobs.js";
import { ENTETES, lireEntete } from "../noyau/bmp.js";
import { GROUPES } from "../noyau/groupes.js";
import { rendre } from "../noyau/rendu.js";
import { appeler } from "../execution/messages.js";
import { compterLesChangements } from "./comptage.js";
import { aCompter, expliquer } from "./explication.js";

// `limiteEnMots`: the program's memory limit, as the page states it. Gives
// ecrire(blocs), which puts a description in the section, and montrer().
export function sectionExplication(limiteEnMots) {
  const contenu = document.getElementById("explication-contenu");
  const ecrire = (blocs) => contenu.replaceChildren(...rendre(blocs));
  return {
    ecrire,
    // What the program read and wrote, from the file and the copy. A
    // refused copy cannot be read: its bytes are then left out. The count of
    // the changed bytes follows once it is made, in another worker where
    // workers may read a Blob. A new choice meanwhile leaves the section to
    // the next run.
    async montrer({ fichier, texte, copie, gardee, parLaPage }, signal) {
      const entete = lireEntete(await octetsDe(fichier, 0, ENTETES));
      const faits = { entete, texte, tailleFichier: fichier.size, tailleCopie: copie.size, gardee, avant: null, apres: null,
        limiteEnMots, changes: null };
      const compter = aCompter(faits);
      if (compter && entete.debut < copie.size) {
        const fin = Math.min(entete.debut + 3 * GROUPES, copie.size);
        faits.avant = new Uint8Array(fin - entete.debut); // a short file counts as zero-filled
        faits.avant.set(await octetsDe(fichier, entete.debut, fin));
        faits.apres = await octetsDe(copie, entete.debut, fin);
      }
      if (signal.aborted) return;
      ecrire(expliquer(faits));
      if (!compter) return;
      faits.changes = (await appeler("aide", compterLesChangements, [fichier, copie],
        { signal, lieu: parLaPage ? "page" : "partout" })).changes;
      if (faits.changes !== null && !signal.aborted) ecrire(expliquer(faits));
    },
  };
}
