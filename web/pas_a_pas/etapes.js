// A stepped run ("Pas à pas"): the program in an instance of its own whose
// main does not run. Its stages, in the order that main calls them in
// main.cpp (lireMainCpp), are called one at a time through wasm/pas_a_pas.cpp,
// and after each one the state is read from its memory
// (etat_du_programme.js).
import { GROUPES } from "../noyau/groupes.js";
import { TAMPON, lireMainCpp, valeurNommee } from "../noyau/main_cpp.js";
import { copieDe, instancier, texteDe } from "../execution/programme.js";
import { lireEtat, lireTable } from "./etat_du_programme.js";

// Makes the instance, from the program's factory `fabrique` (as for
// instancier()), on the file, whose bytes come from `source` as for a plain
// run; `texteMain` is main.cpp's text. options: { enOctets, memoire, signal }
// as for instancier(). Gives the state before the first stage, and suivante(),
// which calls the next stage and gives what it leaves:
//   numero    the stage's index in lireMainCpp().etapes
//   etat      lireEtat() after it
//   sortie    all that has reached standard output, as text
//   attente   what standard output holds and has not written yet
//   ecrits    how many bytes have gone into ballon_jaune.BMP
//   groupes   where the buffer was there before and after the stage:
//             { debut, taille, avant, apres, changes }, its first
//             3 * GROUPES bytes from the offset before and after the stage
//             (never past its length) and how many of its bytes changed;
//             otherwise null
//   copie     after the last stage, the copy as executer() gives it
export async function commencerPas(fabrique, texteMain, fichier, source, options) {
  const { programme, sortie, parties, panne } = await instancier(fabrique, fichier.size, source,
    { enOctets: options.enOctets, memoire: options.memoire, signal: options.signal });
  const { etapes, variables } = lireMainCpp(texteMain);
  programme._pas_commencer();
  const table = lireTable(programme.HEAPU8, programme._pas_etat(), programme._pas_variables());
  const liberes = [];
  // Memory that grows is a new buffer: HEAPU8 is taken anew at each read.
  const lire = () => lireEtat(programme.HEAPU8, table, variables, liberes);
  const attente = () => {
    const debut = programme._pas_en_attente();
    return new TextDecoder().decode(programme.HEAPU8.slice(debut, debut + programme._pas_attente()));
  };
  let numero = 0;
  return {
    etat: lire(),
    async suivante() {
      const etape = etapes[numero];
      if (!programme[`_pas_${etape?.nom}`]) throw new Error(`no stage ${etape?.nom ?? numero} to call`);
      const tampon = tamponAvant(programme.HEAPU8, lire(), etape);
      // Its reads of the file wait, as in a plain run.
      await programme.ccall(`pas_${etape.nom}`, "number", [], [], { async: true });
      if (panne()) throw panne();
      liberes.push(...etape.libere);
      const etat = lire();
      numero++;
      return { numero: numero - 1, etat, sortie: texteDe(sortie), attente: attente(),
        ecrits: parties.reduce((n, p) => n + (p.size ?? p.length), 0),
        groupes: tampon && groupesApres(programme.HEAPU8, etat, tampon),
        copie: numero === etapes.length ? copieDe(parties, options.enOctets) : null };
    },
  };
}

// The buffer's bytes before a stage that works on it alone, closing no
// stream and releasing nothing (colorer_image), whose groups the section
// shows: its pointer and a copy of its bytes; null for any other stage, or
// where the buffer is null or empty.
function tamponAvant(tas, etat, etape) {
  const pointeur = valeurNommee(etat, TAMPON.pointeur)?.pointeur;
  const longueur = valeurNommee(etat, TAMPON.longueur)?.nombre;
  if (!pointeur || !(longueur > 0) || etape.ferme.length > 0 || etape.libere.length > 0) return null;
  return { pointeur, longueur, octets: tas.slice(pointeur, pointeur + longueur) };
}

// The buffer after the stage, held against its bytes before, from the offset
// (noyau/groupes.js shows them).
function groupesApres(tas, etat, { pointeur, longueur, octets: avant }) {
  const v = (nom) => valeurNommee(etat, nom);
  if (v(TAMPON.pointeur)?.pointeur !== pointeur || v(TAMPON.longueur)?.nombre !== longueur) return null;
  const apres = tas.subarray(pointeur, pointeur + longueur);
  let changes = 0;
  for (let i = 0; i < avant.length; i++) if (apres[i] !== avant[i]) changes++;
  const debut = v(TAMPON.debut)?.nombre ?? 0;
  const fin = Math.min(longueur, debut + 3 * GROUPES);
  return { debut, taille: longueur, avant: avant.slice(debut, fin), apres: apres.slice(debut, fin), changes };
}

// A stepped run that keeps its memory (memoireGardee()) until it ends: at its
// last stage, on a failure, or once `signal` is aborted and no stage runs.
// Gives `pas` (commencerPas()'s) with `fin`, a promise of that end; once
// ended, it calls no stage, as its memory may be another run's.
export function jusquALaFin(pas, signal) {
  let finie = false;
  let finir;
  const fin = new Promise((resolve) => (finir = () => resolve((finie = true))));
  let occupe = false;
  signal.addEventListener("abort", () => occupe || finir(), { once: true });
  if (signal.aborted) finir();
  return {
    etat: pas.etat,
    fin,
    async suivante() {
      if (finie || signal.aborted) throw signal.reason ?? new Error("the stepped run has ended");
      occupe = true;
      try {
        const fait = await pas.suivante();
        if (fait.copie !== null) finir();
        return fait;
      } catch (e) {
        finir();
        throw e;
      } finally {
        occupe = false;
        if (signal.aborted) finir();
      }
    },
  };
}
