// What a stepped run of main.cpp's four stages must leave after each one,
// from a case's bytes and the native program's output on them (runNative):
// the test under Node reads it from the page's program, the browser test
// from the page's table.
import { PROMPT } from "./fixtures.mjs";

export const STAGES = ["mettre_donnees_dans_tableau", "colorer_image", "enregistrer_image_filtree", "quitter"];

// The state and the console before the stages (index 0) and after each
// (index k + 1 after STAGES[k]):
//   streams   which of orgBMPfile and blueBMPfile are not null
//   header    fileheader's 14 bytes
//   size, offset   taillefichier and offset
//   buffer    whether filecontent is not null
//   head      its first bytes as the page shows them (16 at most, never
//             past the size), or null where none are to be read
//   stdout    what has reached standard output; pending, what it holds
//   written   how many bytes have gone into ballon_jaune.BMP
export function wanted(c, native) {
  const header = Buffer.alloc(14);
  c.bytes.copy(header, 0, 0, 14);
  // The program keeps a picture unless it says "erreur".
  const kept = !native.stdout.includes("erreur");
  const [size, offset] = kept ? [header.readUInt32LE(2), header.readUInt32LE(10)] : [0, 0];
  const shown = Math.min(16, size);
  const read = Buffer.alloc(shown);
  c.bytes.copy(read, 0, 0, shown); // a short file reads as zero-filled
  const beforeQuitting = native.stdout.slice(0, -PROMPT.length);
  const flushed = beforeQuitting.slice(0, beforeQuitting.lastIndexOf("\n") + 1);
  const start = { streams: [false, false], header: Buffer.alloc(14), size: 0, offset: 0, buffer: false, head: null,
    stdout: "", pending: "", written: 0 };
  const read1 = { ...start, streams: [true, false], header, size, offset, buffer: kept, head: kept ? read : null,
    stdout: flushed, pending: beforeQuitting.slice(flushed.length) };
  const coloured = { ...read1, head: kept ? native.copy.head.subarray(0, shown) : null };
  const saved = { ...coloured, streams: [true, true], written: native.copy.size };
  const quit = { ...saved, head: null, stdout: native.stdout, pending: "" };
  return [start, read1, coloured, saved, quit];
}
