// One run of ballon_jaune on a file, in a worker (messages.js) or on the
// page where no worker can start. The program's factory is its own
// script's (ballonJaune, which Emscripten makes, in the page's script ahead
// of this one).
import { LECTURE, TRANCHE, rassembler } from "../noyau/blobs.js";
import { ENTETES, lireEntete } from "../noyau/bmp.js";
import { dessinees, vuesDirectes } from "./dessin.js";
import { enParties } from "./messages.js";

// The program run on `fichier`, with its pictures drawn straight from the
// bytes where they can be, at most `cote` pixels a side; called through
// appeler(). It announces { quoi, lu, sur } as it goes: "lecture" (`lu` of
// `sur` bytes read, where they are given), "tourne", or "surLaPage" where
// the page will not answer until the end. Gives { texte, the console text;
// copie, the copy as a Blob; images, the two pictures, each null where it
// could not be drawn (ImageBitmaps from a worker, ImageData on the page);
// parLaPage, whether the page read the file's bytes for it }.
export function executerLeProgramme(fichier, cote, outils) {
  const { annoncer, ici, signal } = outils;
  return outils.aSonTour(async (memoire) => {
    annoncer({ quoi: "lecture" });
    const { source, enOctets } = await outils.sourceDuFichier(fichier);
    const avance = (lu, sur) => {
      signal.throwIfAborted();
      if (lu < sur) return annoncer({ quoi: "lecture", lu, sur });
      if (!ici) return annoncer({ quoi: "tourne" });
      annoncer({ quoi: "surLaPage" });
      // Let the words show before the page stops.
      return new Promise((resolve) => setTimeout(resolve, 50));
    };
    const entete = lireEntete(await rassembler(source(0, ENTETES), Math.min(ENTETES, fichier.size)));
    const vues = vuesDirectes(entete, fichier.size, cote);
    const { texte, copie } = await executer(outils.fabrique, fichier.size, source,
      { enOctets, avance, memoire, signal, vues });
    // As bitmaps from a worker, which the page shows without a copy.
    const images = ici ? dessinees(vues) : await Promise.all(dessinees(vues).map((image) => image &&
      createImageBitmap(image).catch(() => null)));
    outils.transferer(...images.filter(Boolean));
    return { texte, copie, images, parLaPage: ici || enOctets };
  });
}

// Runs the program once, a new instance each time, on a file of `taille`
// bytes as its ballon.BMP: instancier() as `options` says, then its main.
// Gives its console text and its copy (as copieDe() makes it).
async function executer(fabrique, taille, source, options) {
  const { programme, sortie, parties, panne } = await instancier(fabrique, taille, source, options);
  await programme.ccall("main", "number", ["number", "number"], [0, 0], { async: true });
  if (panne()) throw panne();
  return { texte: texteDe(sortie), copie: copieDe(parties, options.enOctets) };
}

export const texteDe = (sortie) => new TextDecoder().decode(Uint8Array.from(sortie));
// The copy: a Blob, or, where its parts are bytes, those parts, which reach
// the page as a Blob (enParties()).
export const copieDe = (parties, enOctets) =>
  (enOctets ? enParties(parties, "image/bmp") : new Blob(parties, { type: "image/bmp" }));

// A new instance of the program, its main not run (executer() runs it, a
// stepped run calls its stages one at a time: etapes.js), on a file of
// `taille` bytes as its ballon.BMP. Each of its reads there waits for the
// bytes of `source(debut, fin)`, which go straight into its buffer; a stage
// that reads is called through ccall with `async`. Its standard input is at
// its end at once, so that it does not wait for ENTER; its standard output is
// kept byte for byte. Its ballon_jaune.BMP is a device whose writes become
// the parts of a Blob: the copy is made once, from the program's own buffer.
// options:
//   memoire   the WebAssembly.Memory that it runs in (memoireGardee()), or none
//             for one of its own
//   signal    an AbortSignal: once aborted, its reads fail, so that it ends
//             soon, and its memory is free for the next run
//   vues      { originale, copie }, which see the bytes read and written go
//             by, or null
//   enOctets  the copy's parts stay bytes, TRANCHE at most each, for the page
//             to make the Blob
//   avance    avance(lu, sur) as a long read goes, and avance(lu, lu) at the
//             end of each read, whose result is awaited before the program
//             goes on
// Gives the instance (`programme`), the bytes of its standard output and the
// parts of its copy, which grow as it goes on, and panne(): a read that
// failed (the file has gone, say), which the run must not end as if all
// had gone well, or null.
export function instancier(fabrique, taille, source, options) {
  const sortie = [];
  const parties = [];
  let panne = null;
  const avance = options.avance ?? (() => {});
  // The bytes of ballon.BMP from `position` into the read's buffers, each
  // [address, length], in their order; how many there were.
  const lire = async (M, position, cibles) => {
    const sur = Math.max(0, Math.min(taille, position + cibles.reduce((n, [, l]) => n + l, 0)) - position);
    let [lu, dit, k, dans] = [0, 0, 0, 0]; // dans: the place in cibles[k]
    try {
      for await (const morceau of sur > 0 ? source(position, position + sur) : []) {
        options.signal?.throwIfAborted();
        options.vues?.originale.prendre(position + lu, morceau);
        for (let i = 0; i < morceau.length && k < cibles.length;) {
          const [adresse, longueur] = cibles[k];
          const n = Math.min(longueur - dans, morceau.length - i);
          M.HEAPU8.set(morceau.subarray(i, i + n), adresse + dans);
          [i, dans, lu] = [i + n, dans + n, lu + n];
          if (dans === longueur) [k, dans] = [k + 1, 0];
        }
        if (lu - dit >= LECTURE && lu < sur) avance((dit = lu), sur);
      }
    } catch (e) {
      panne = e;
      throw e;
    }
    await avance(lu, lu);
    return lu;
  };
  return fabrique({
    ...(options.memoire && { wasmMemory: options.memoire }),
    noInitialRun: true,
    stdin: () => null,
    stdout: (octet) => sortie.push(octet & 0xff),
    stderr: () => {},
    preRun: [(M) => appareils(M, taille, (position, cibles) => lire(M, position, cibles), parties, options)],
  }).ready.then((programme) => ({ programme, sortie, parties, panne: () => panne }));
}

// The program's two files, in its folder: ballon.BMP, a device of `taille`
// bytes whose reads go to lireAsync (wasm/lecture_asynchrone.js), and
// ballon_jaune.BMP, a device whose writes become the copy's `parties`, as
// instancier() says.
function appareils({ FS }, taille, lireAsync, parties, options) {
  const appareil = () => FS.makedev(FS.createDevice.major++, 0); // a number of its own
  const fichier = appareil();
  FS.registerDevice(fichier, {
    llseek(flux, decalage, depuis) {
      const position = [decalage, flux.position + decalage, taille + decalage][depuis];
      if (!(position >= 0)) throw new FS.ErrnoError(28); // EINVAL
      return position;
    },
    lireAsync,
  });
  FS.mkdev("ballon.BMP", 0o444, fichier);
  const copie = appareil();
  FS.registerDevice(copie, {
    write(flux, tampon, debut, longueur, position) {
      // The program's memory comes as signed bytes.
      const ecrits = new Uint8Array(tampon.buffer, tampon.byteOffset + debut, longueur);
      if (!options.enOctets) parties.push(new Blob([ecrits]));
      else for (let k = 0; k < longueur; k += TRANCHE) parties.push(ecrits.slice(k, k + TRANCHE));
      options.vues?.copie.prendre(position, ecrits);
      return longueur;
    },
  });
  FS.mkdev("ballon_jaune.BMP", 0o666, copie);
}
