// How many bytes the program changed, counted in a worker where workers may
// read a Blob, or else on the page (execution/messages.js).
import { changees } from "../noyau/blobs.js";

// The bytes where the copy differs from the file (changees()), called
// through appeler(): { changes }, null if ended meanwhile. On the page's
// thread, the page answers between two parts.
export async function compterLesChangements(fichier, copie, { signal, ici }) {
  const pause = ici ? () => new Promise((resolve) => setTimeout(resolve)) : undefined;
  return { changes: await changees(fichier, copie, signal, pause) };
}
