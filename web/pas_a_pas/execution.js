// The stepped run as the page calls it: in a worker of its own, or on the
// page where no worker can start (execution/messages.js).
import { TEXTE_MAIN } from "../noyau/texte_main.js";
import { avecSuite } from "../execution/messages.js";
import { commencerPas, jusquALaFin } from "./etapes.js";

// The stepped run on `fichier`, called through appeler(): it keeps the
// program's memory until it ends (jusquALaFin()). Gives { etat, the state
// before the first stage; suivante(), which calls the next stage and gives
// what commencerPas() says, the copy after the last one as a Blob }.
export function commencerLePasAPas(fichier, outils) {
  return new Promise((resolve, reject) => {
    outils.aSonTour(async (memoire) => {
      const { signal } = outils;
      const { source, enOctets } = await outils.sourceDuFichier(fichier);
      const pas = jusquALaFin(await commencerPas(outils.fabrique, TEXTE_MAIN, fichier, source,
        { enOctets, memoire, signal }), signal);
      const suivante = async () => {
        const fait = await pas.suivante();
        return fait.copie === null ? avecSuite(fait, { suivante }) : fait;
      };
      resolve(avecSuite({ etat: pas.etat }, { suivante }));
      await pas.fin;
    }).catch(reject);
  });
}
