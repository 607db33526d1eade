// The program's memory for one kind of run (plain or stepped), made at its
// first and kept: a new one for each run, of up to 512 MiB, would leave the browser
// to map and unmap as much every time, which WebKit's allocator does not
// keep up with (docs/performance.md). `limites`: { initiale, maximale }, in
// bytes, as the program was linked with (the page states them). Its runs go
// one after the other: aSonTour(f) calls f(memoire) once those before have
// ended, and gives what f gives; f ends when its run no longer uses the
// memory. Each run finds it as a new one, all zeros: an instance writes only
// the data that its program starts with, and its zero-filled variables, its
// allocator's among them, would keep the last run's values. A memory that a
// run has grown past GARDEE goes with it, so that a large picture's is not
// held for the page's life, nor zeroed before each small run.
const GARDEE = 64 << 20;
export function memoireGardee({ initiale, maximale }) {
  let memoire = null;
  let file = Promise.resolve();
  const prete = () => {
    if (memoire) new Uint8Array(memoire.buffer).fill(0);
    return (memoire ??= new WebAssembly.Memory({ initial: initiale / 65536, maximum: maximale / 65536 }));
  };
  return {
    aSonTour(f) {
      const fait = file.then(() => f(prete()));
      file = fait.catch(() => {}).then(() => {
        if (memoire?.buffer.byteLength > GARDEE) memoire = null;
      });
      return fait;
    },
  };
}
