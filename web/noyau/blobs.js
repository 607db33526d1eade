// Reading the chosen file and the copy: by chunks, a range whole, and the
// bytes where the two differ.

// A file is read LECTURE bytes at a time, through one buffer that the reader
// reuses where the engine lets it (bench/page.mjs: the fastest way by far).
// Where the copy goes to the page as bytes, it goes by parts of TRANCHE bytes
// at most, which the page takes in one at a time.
export const LECTURE = 16 << 20;
export const TRANCHE = 4 << 20;

// The chunks of a blob as they are read. Each one holds until the next is
// asked for, unless it was handed over meanwhile. The buffer is no larger
// than the blob: a small read must not make a large one (and WebKit, which
// has no byte stream, makes its own).
export async function* morceaux(blob) {
  const flux = blob.stream();
  let byob = null;
  try {
    byob = flux.getReader({ mode: "byob" });
  } catch {
    // not a byte stream: WebKit's
  }
  const lecteur = byob ?? flux.getReader();
  const taille = Math.max(1, Math.min(LECTURE, blob.size));
  try {
    let tampon = byob && new ArrayBuffer(taille);
    for (;;) {
      const { value, done } = await (byob ? byob.read(new Uint8Array(tampon)) : lecteur.read());
      if (done) return;
      yield value;
      if (byob) tampon = value.buffer.byteLength > 0 ? value.buffer : new ArrayBuffer(taille);
    }
  } finally {
    lecteur.cancel().catch(() => {}); // where the reading stopped short
  }
}

// The bytes [debut, fin) of a blob, read whole.
export const octetsDe = async (blob, debut, fin) => new Uint8Array(await blob.slice(debut, fin).arrayBuffer());

// A blob as the program's reads take it: source(debut, fin) gives the
// chunks of that range.
export const sourceDe = (blob) => (debut, fin) => morceaux(blob.slice(debut, fin));

// The first `longueur` bytes that a source of chunks gives, in one buffer,
// or fewer if it ends before.
export async function rassembler(source, longueur) {
  const octets = new Uint8Array(longueur);
  let lu = 0;
  for await (const morceau of source) {
    const n = Math.min(morceau.length, longueur - lu);
    octets.set(morceau.subarray(0, n), lu);
    lu += n;
    if (lu === longueur) break;
  }
  return lu === longueur ? octets : octets.subarray(0, lu);
}

// The next `n` bytes of a blob at each call, fewer at its end, in one
// buffer that the next call reuses.
function octetsSuivants(blob) {
  const flux = morceaux(blob)[Symbol.asyncIterator]();
  let reste = new Uint8Array(0);
  let octets = new Uint8Array(0);
  return async (n) => {
    if (octets.length < n) octets = new Uint8Array(n);
    let k = 0;
    while (k < n) {
      if (reste.length === 0) {
        const { value, done } = await flux.next();
        if (done) break;
        reste = value;
      }
      const m = Math.min(n - k, reste.length);
      octets.set(reste.subarray(0, m), k);
      [k, reste] = [k + m, reste.subarray(m)];
    }
    return octets.subarray(0, k);
  };
}

// How many bytes of the copy differ from the file's over the copy's length,
// a short file counted as zero-filled; null if a new choice came meanwhile.
// Where the copy's stream is a byte stream, it goes by through one buffer
// that its reader reuses, and so does the file. Otherwise it is read
// TRANCHE bytes at a time: WebKit's stream of a Blob may come in one chunk
// of its whole size. On the page's thread, `pause` gives it a turn between
// two such parts.
export async function changees(fichier, copie, signal = null, pause = null) {
  const avant = octetsSuivants(fichier);
  let n = 0;
  for await (const apres of pause || !parOctets(copie) ? tranches(copie) : morceaux(copie)) {
    const de = await avant(apres.length);
    if (signal?.aborted) return null;
    for (let i = 0; i < apres.length; i++) if (apres[i] !== (i < de.length ? de[i] : 0)) n++;
    await pause?.();
  }
  return n;
}

// Whether a blob's stream is a byte stream, whose reader fills a buffer of
// its own.
function parOctets(blob) {
  try {
    blob.slice(0, 0).stream().getReader({ mode: "byob" }).cancel();
    return true;
  } catch {
    return false;
  }
}

// A blob TRANCHE bytes at a time, each read whole.
async function* tranches(blob) {
  for (let k = 0; k < blob.size; k += TRANCHE) yield await octetsDe(blob, k, k + TRANCHE);
}
