"use strict";
// One run of ballon_jaune (ballonJaune, the program's own script, just above)
// on a file, wherever it runs: in the worker, or on the page where no worker
// can start.

// The program holds the size and the offset in signed 32-bit integers, and
// refuses 2 GiB or more.
const MAXIMUM = 2 ** 31 - 1;

// A file is read LECTURE bytes at a time, through one buffer that the reader
// reuses where the engine lets it (bench/page.mjs: the fastest way by far).
const LECTURE = 16 << 20;

// The chunks of a blob as they are read. Each one holds until the next is
// asked for, unless it was handed over meanwhile.
async function* morceaux(blob) {
  const flux = blob.stream();
  let byob = null;
  try {
    byob = flux.getReader({ mode: "byob" });
  } catch {
    // not a byte stream: WebKit's
  }
  const lecteur = byob ?? flux.getReader();
  try {
    let tampon = new ArrayBuffer(LECTURE);
    for (;;) {
      const { value, done } = await (byob ? byob.read(new Uint8Array(tampon)) : lecteur.read());
      if (done) return;
      yield value;
      if (byob) tampon = value.buffer.byteLength > 0 ? value.buffer : new ArrayBuffer(LECTURE);
    }
  } finally {
    lecteur.cancel().catch(() => {}); // where the reading stopped short
  }
}

// The first `longueur` bytes that a source of chunks gives, in one buffer,
// or fewer if it ends before; `avance(lu, longueur)` after each chunk but
// the last.
async function rassembler(source, longueur, avance = () => {}) {
  const octets = new Uint8Array(longueur);
  let lu = 0;
  for await (const morceau of source) {
    const n = Math.min(morceau.length, longueur - lu);
    octets.set(morceau.subarray(0, n), lu);
    lu += n;
    if (lu === longueur) break;
    avance(lu, longueur);
  }
  return lu === longueur ? octets : octets.subarray(0, lu);
}

// What the program reads of its ballon.BMP, from what its first bytes say:
// the 14 of the header, then, if it takes the header, the declared size from
// the first byte. A size over its memory (`memoire` bytes) it cannot hold,
// and it reads no further.
function aLire({ taille, debut }, tailleFichier, memoire) {
  const prise = taille <= MAXIMUM && debut <= MAXIMUM && taille <= memoire;
  return Math.min(tailleFichier, Math.max(ENTETE_FICHIER, prise ? taille : 0));
}

// One run: the file's bytes as the program reads them, from `source(debut,
// fin)`, a source of chunks; the program on them; the pictures drawn straight
// from the bytes where they can be. o: { memoire, plus, enOctets, avance }:
// `avance(lu, sur)` says how far the read has got, and what it gives once the
// read is over is awaited before the program starts.
async function tourner(fichier, source, o) {
  const { lu, octets } = await lireFichier(fichier, source, o);
  await o.avance(octets.length, octets.length);
  const vues = vuesDirectes(lu, fichier.size, o.plus);
  vues?.originale.prendre(0, octets);
  const { texte, copie } = await executer(octets, vues?.copie, o.enOctets);
  return { texte, copie, images: await dessinees(vues) };
}

// The bytes of the file that the program reads, from `source(debut, fin)`,
// and what its first bytes say (lireEntete). o: { memoire, avance } as for
// tourner(), `avance` if any.
async function lireFichier(fichier, source, o) {
  const lu = lireEntete(await rassembler(source(0, ENTETES), Math.min(ENTETES, fichier.size)));
  const longueur = aLire(lu, fichier.size, o.memoire);
  return { lu, octets: await rassembler(source(0, longueur), longueur, o.avance) };
}

// Runs the program once, a new instance each time, on `octets` as its
// ballon.BMP. Its standard input is at its end at once, so that it does not
// wait for ENTER; its standard output is kept byte for byte. Its
// ballon_jaune.BMP is a device whose writes become the parts of a Blob: the
// copy is made once, from the program's own buffer. With `enOctets` the parts
// stay bytes instead, for the page to make the Blob. `vue`, if given, sees
// them go by.
async function executer(octets, vue = null, enOctets = false) {
  const { sortie, parties } = await instancier(octets, { vue, enOctets });
  return { texte: texteDe(sortie), copie: copieDe(parties, enOctets) };
}

const texteDe = (sortie) => new TextDecoder().decode(Uint8Array.from(sortie));
const copieDe = (parties, enOctets) => (enOctets ? parties : new Blob(parties, { type: "image/bmp" }));

// A new instance of the program on `octets`, as executer() says, once its
// main has run; with `pasAPas`, once it is ready and its main not run, for
// its stages to be called one at a time (etapes.js). Gives the instance
// (`programme`), and the bytes of its standard output and the parts of its
// copy, which grow as it goes on.
function instancier(octets, { vue = null, enOctets = false, pasAPas = false }) {
  return new Promise((resolve, reject) => {
    const sortie = [];
    const parties = [];
    ballonJaune({
      noInitialRun: pasAPas,
      stdin: () => null,
      stdout: (octet) => sortie.push(octet & 0xff),
      stderr: () => {},
      preRun: [({ FS }) => {
        const copie = FS.makedev(FS.createDevice.major++, 0); // a number of its own
        FS.registerDevice(copie, {
          write(flux, tampon, debut, longueur, position) {
            // The program's memory comes as signed bytes.
            const ecrits = new Uint8Array(tampon.buffer, tampon.byteOffset + debut, longueur);
            parties.push(enOctets ? ecrits.slice() : new Blob([ecrits]));
            vue?.prendre(position, ecrits);
            return longueur;
          },
        });
        FS.mkdev("ballon_jaune.BMP", 0o666, copie);
        FS.writeFile("ballon.BMP", octets, { canOwn: true }); // read where it is, with no copy
      }],
      postRun: [(programme) => resolve({ programme, sortie, parties })],
      onAbort: reject,
    }).catch(reject);
  });
}
