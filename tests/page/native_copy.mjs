// What the native program prints and writes of a picture, as the tests of
// the exercises read it: the size and the offset on its console, its copy's
// bytes, and the rows whose pixels kept their blue there.
import { runNative } from "./section.mjs";

export function told(native, bytes) {
  const out = runNative(native, { file: "ballon.BMP", bytes }, { keep: true });
  const line = (label) => Number(new RegExp(`^${label} = (\\d+)$`, "m").exec(out.stdout)?.[1]);
  return { size: line("Taille du fichier"), offset: line("Debut de l'image"), copy: out.copy.bytes, stdout: out.stdout };
}

// The rows of a 24-bit picture stored bottom up, as seen from 0 at the top,
// whose every pixel kept its blue and got 255 of green and red in `copy`.
export function rowsKeepingBlue(bytes, copy) {
  const width = bytes.readInt32LE(18);
  const height = bytes.readInt32LE(22);
  const start = bytes.readUInt32LE(10);
  const row = Math.ceil((width * 3) / 4) * 4;
  const kept = [];
  for (let y = 0; y < height; y++) {
    const at = start + (height - 1 - y) * row;
    let all = true;
    for (let x = 0; x < width * 3; x += 3)
      all &&= copy[at + x] === bytes[at + x] && copy[at + x + 1] === 255 && copy[at + x + 2] === 255;
    if (all) kept.push(y);
  }
  return kept;
}
