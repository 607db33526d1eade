// The pictures that the page's tests choose, made here: 24-bit pictures whose
// pixel bytes all differ, rows that need padding, and worse. The table of
// cases is the same for the test of the section under Node and for the test
// in the browsers.

// The program's memory in the page, in bytes and as the page states it
// (web/wasm/wasm.cmake sets it; the browser test checks that the page says so).
export const PAGE_MEMORY = { bytes: 2 ** 29, text: "512 Mio" };
export const PROMPT = "Appuyer sur la toucher ENTREE pour finir!\n";

export function bmp24(width, height) {
  const row = Math.ceil((width * 3) / 4) * 4;
  const size = 54 + row * height;
  const b = Buffer.alloc(size); // padding stays zero
  b.write("BM", 0, "latin1");
  b.writeUInt32LE(size, 2);
  b.writeUInt32LE(54, 10);
  b.writeUInt32LE(40, 14);
  b.writeInt32LE(width, 18);
  b.writeInt32LE(height, 22);
  b.writeUInt16LE(1, 26);
  b.writeUInt16LE(24, 28);
  b.writeUInt32LE(row * height, 34);
  for (let y = 0; y < height; y++)
    for (let x = 0; x < width * 3; x++) b[54 + y * row + x] = 1 + ((y * width * 3 + x) * 37) % 251;
  return b;
}

export function withField(b, at, value) {
  const c = Buffer.from(b);
  c.writeUInt32LE(value, at);
  return c;
}

// A picture of any depth with a 40-byte header: its colour table (entries
// of 4 bytes), its masks after the header (compression 3), then `gap`
// bytes before the pixels, whose bytes all differ.
export function bmpOfDepth({ width, height, bits, compression = 0, colours = 0, masks = [], gap = 0 }) {
  const row = Math.ceil((width * bits) / 32) * 4;
  const start = 54 + 4 * masks.length + 4 * colours + gap;
  const b = Buffer.alloc(start + row * Math.abs(height));
  b.write("BM", 0, "latin1");
  b.writeUInt32LE(b.length, 2);
  b.writeUInt32LE(start, 10);
  b.writeUInt32LE(40, 14);
  b.writeInt32LE(width, 18);
  b.writeInt32LE(height, 22);
  b.writeUInt16LE(1, 26);
  b.writeUInt16LE(bits, 28);
  b.writeUInt32LE(compression, 30);
  b.writeUInt32LE(colours, 46);
  masks.forEach((m, i) => b.writeUInt32LE(m, 54 + 4 * i));
  for (let i = 54 + 4 * masks.length; i < b.length; i++) b[i] = 1 + (i * 37) % 251;
  return b;
}
// A picture whose own header is another kind: bits per pixel and
// compression at 28 and 30 of a 40-byte header, and some pixel bytes.
function otherDepth(bits, compression) {
  const b = bmp24(4, 2);
  b.writeUInt16LE(bits, 28);
  b.writeUInt32LE(compression, 30);
  return b;
}

// An OS/2 header of 12 bytes: width and height as uint16 at 18 and 20, bits
// per pixel at 24; 3 pixels of 24 bits make rows of 9 bytes and 3 of padding.
function os2() {
  const row = 12;
  const size = 26 + row * 2;
  const b = Buffer.alloc(size);
  b.write("BM", 0, "latin1");
  b.writeUInt32LE(size, 2);
  b.writeUInt32LE(26, 10);
  b.writeUInt32LE(12, 14);
  b.writeUInt16LE(3, 18);
  b.writeUInt16LE(2, 20);
  b.writeUInt16LE(1, 22);
  b.writeUInt16LE(24, 24);
  for (let i = 26; i < size; i++) b[i] = 1 + (i * 37) % 251;
  return b;
}

// ---- A picture of any variant of the format, 5 x 3 pixels: a header of
// `dib` bytes (OS/2's 12, 16 or 64, Windows' 12, 40, 108 or 124, Adobe's 52
// or 56), `bits` per pixel, `compression` (0 to 6, or one that none
// defines; OS/2's 12- and 16-byte headers hold none), its colour table
// (3-byte entries after a 12-byte header), its masks (inside a header of 52
// bytes or more, after one of 40) and its pixels, as Windows and OS/2 write
// them, whatever the format makes of the mix. Compressions 4 and 5 of a
// Windows header hold `embedded.jpeg` and `embedded.png`; 4 of OS/2's is
// its RLE of 24-bit pixels. Gives its bytes and where its pixels start.
export const VARIANT_WIDTH = 5; // rows padded at every depth but 32 and 64
export const VARIANT_HEIGHT = 3;
const pattern = (n, seed = 0) => Buffer.from(Array.from({ length: n }, (_, i) => (seed + i * 37 + 1) % 251));
const rowSize = (bits) => Math.ceil((VARIANT_WIDTH * bits) / 32) * 4;

// Run-length pixels as Windows and OS/2 write them: each row an encoded
// run of two, an absolute run of three (padded to a 16-bit word), the end
// of the row; then the end of the picture. `kind`: 8, 4 or 24 bits a
// pixel; RLE4 packs two pixels a byte.
function runLength(kind) {
  const rows = [];
  for (let y = 0; y < VARIANT_HEIGHT; y++) {
    if (kind === 4) rows.push([2, 0x12], [0, 3, 0x31, 0x20], [0, 0]);
    else if (kind === 8) rows.push([2, y + 1], [0, 3, 4, 5, 6, 0], [0, 0]);
    else rows.push([2, 200, 100, 50 + y], [0, 3, ...pattern(9, y), 0], [0, 0]);
  }
  rows.push([0, 1]);
  return Buffer.from(rows.flat());
}

function pixelsOf(dib, bits, compression, embedded) {
  if (compression === 1) return runLength(8);
  if (compression === 2) return runLength(4);
  if (compression === 4) return dib === 16 || dib === 64 ? runLength(24) : embedded.jpeg;
  if (compression === 5) return embedded.png;
  return pattern(rowSize(bits) * VARIANT_HEIGHT, bits);
}

// The masks for compression 3 and 6: 5-6-5 at 16 bits, 8 each otherwise.
const masksOf = (bits) => (bits === 16 ? [0xf800, 0x07e0, 0x001f, 0] : [0xff0000, 0x00ff00, 0x0000ff, 0xff000000]);

export function bmpVariant(dib, bits, compression, embedded = { jpeg: pattern(64), png: pattern(64) }) {
  const pixels = pixelsOf(dib, bits, compression, embedded);
  const after = dib === 40 ? { 3: 3, 6: 4 }[compression] ?? 0 : 0; // masks after a 40-byte header
  const entry = dib === 12 ? 3 : 4;
  const colours = bits <= 8 ? 2 ** bits : 0;
  const start = 14 + dib + 4 * after + entry * colours;
  const b = Buffer.alloc(start + pixels.length);
  b.write("BM", 0, "latin1");
  b.writeUInt32LE(b.length, 2);
  b.writeUInt32LE(start, 10);
  b.writeUInt32LE(dib, 14);
  if (dib === 12) {
    b.writeUInt16LE(VARIANT_WIDTH, 18);
    b.writeUInt16LE(VARIANT_HEIGHT, 20);
    b.writeUInt16LE(1, 22);
    b.writeUInt16LE(bits, 24);
  } else {
    b.writeInt32LE(VARIANT_WIDTH, 18);
    b.writeInt32LE(VARIANT_HEIGHT, 22);
    b.writeUInt16LE(1, 26);
    b.writeUInt16LE(bits, 28);
  }
  if (dib >= 40) {
    b.writeUInt32LE(compression, 30);
    b.writeUInt32LE(pixels.length, 34);
    b.writeInt32LE(2835, 38); // 72 dpi
    b.writeInt32LE(2835, 42);
  }
  const masks = masksOf(bits);
  if (dib === 40) masks.slice(0, after).forEach((m, i) => b.writeUInt32LE(m >>> 0, 54 + 4 * i));
  if (dib >= 52 && dib !== 64) masks.slice(0, dib >= 56 ? 4 : 3).forEach((m, i) => b.writeUInt32LE(m >>> 0, 54 + 4 * i));
  if (dib >= 108) b.writeUInt32LE(0x73524742, 70); // "sRGB"
  const table = start - entry * colours;
  for (let i = 0; i < colours; i++) pattern(3, i * 7).copy(b, table + entry * i);
  pixels.copy(b, start);
  return { bytes: b, start };
}

// A red balloon on a blue sky, for the screenshots.
export function balloon(width, height) {
  const b = bmp24(width, height);
  const row = Math.ceil((width * 3) / 4) * 4;
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const top = height - 1 - y; // rows are stored bottom up
      const d = Math.hypot((x - width / 2) / (width * 0.3), (top - height * 0.4) / (height * 0.3));
      const sky = [235 - top / 3, 160 + top / 4, 90 + top / 4]; // blue, green, red
      const pixel = d < 1 ? [40, 40, 220 - d * 60] : sky;
      pixel.forEach((v, c) => (b[54 + y * row + x * 3 + c] = Math.round(v)));
    }
  }
  return b;
}

// 4094 pixels make rows of 12282 bytes and 2 of padding: about 64 MiB.
function large() {
  const width = 4094;
  const height = 5463;
  const row = 12284;
  const size = 54 + row * height;
  const b = Buffer.alloc(size);
  bmp24(1, 1).copy(b, 0, 0, 54);
  b.writeUInt32LE(size, 2);
  b.writeInt32LE(width, 18);
  b.writeInt32LE(height, 22);
  const line = Buffer.alloc(row);
  for (let x = 0; x < width * 3; x++) line[x] = 1 + (x * 37) % 251;
  for (let y = 0; y < height; y++) {
    line[0] = y & 0xff; // each row differs
    line.copy(b, 54 + y * row);
  }
  return b;
}

// What the page's program writes where the native one cannot stand in: a
// declared size that the page's memory cannot hold, which natively is had.
function overMemory(b) {
  const size = b.readUInt32LE(2);
  return { stdout: `fichier ouvert :ballon.BMP\nTaille du fichier = ${size}\nDebut de l'image = ${b.readUInt32LE(10)}\nerreur${PROMPT}`, copy: Buffer.alloc(0) };
}

// Each case: its file's name, which also names its expected section in
// tests/page/explication/, and its bytes. `drawn`: the page draws both
// pictures as the browser decodes them; `slow`: it takes a while; `inPlace`:
// a read long enough to show its progress; `mayBeRefused`: a browser may
// refuse to keep a copy so large; `page`: what the page's program gives
// instead of the native one's output; `noPreview`: what the page says
// instead of a preview of either picture.
const small = bmp24(5, 3);
export const CASES = [
  { name: "4x3 picture, no padding", file: "quatre.bmp", bytes: bmp24(4, 3), drawn: true },
  { name: "1x1 picture, 1 byte of padding", file: "un-pixel.bmp", bytes: bmp24(1, 1), drawn: true },
  { name: "2x2 picture, 2 bytes of padding a row", file: "deux-sur-deux.bmp", bytes: bmp24(2, 2), drawn: true },
  { name: "5x3 picture, 1 byte of padding a row", file: "cinq.BMP", bytes: small, drawn: true },
  { name: "7x3 picture, 3 bytes of padding a row", file: "sept.bmp", bytes: bmp24(7, 3), drawn: true },
  { name: "8-bit RLE picture", file: "rle8.bmp", bytes: otherDepth(8, 1) },
  { name: "32-bit picture with bitfields", file: "champs.bmp", bytes: otherDepth(32, 3) },
  { name: "OS/2 header", file: "os2.bmp", bytes: os2(), drawn: true },
  {
    // WebKitGTK 2.50's own decoder dies on it, and its tab with it.
    name: "OS/2's 64-byte header, 24-bit RLE, no preview, and the page still answers",
    file: "os2-rle24.bmp",
    bytes: bmpVariant(64, 24, 4).bytes,
    noPreview: "son en-tête d'image a 64\u00a0octets",
  },
  { name: "pixel data starting inside the header", file: "debut-6.bmp", bytes: withField(small, 10, 6) },
  { name: "file shorter than its declared size", file: "court.bmp", bytes: withField(small, 2, small.length + 100), drawn: true },
  { name: "file longer than its declared size", file: "long.bmp", bytes: Buffer.concat([small, Buffer.alloc(50, 0x11)]), drawn: true },
  { name: "empty file", file: "vide.bmp", bytes: Buffer.alloc(0) },
  { name: "declared size of 0", file: "taille-0.bmp", bytes: withField(small, 2, 0) },
  { name: "3-byte file", file: "trois.bmp", bytes: Buffer.from("BM\x01", "latin1") },
  { name: "size field of 2^31", file: "taille-2g.bmp", bytes: withField(small, 2, 2 ** 31) },
  { name: "offset field of 2^31", file: "debut-2g.bmp", bytes: withField(small, 10, 2 ** 31) },
  {
    name: "declared size above the page's memory maximum",
    file: "taille-768m.bmp",
    bytes: withField(small, 2, PAGE_MEMORY.bytes * 1.5),
    page: overMemory,
  },
  {
    // The largest that the page's memory holds, the program's own aside.
    name: "declared size of 506 MiB, the most the page's memory holds",
    file: "taille-506m.bmp",
    bytes: withField(small, 2, 506 * 2 ** 20),
    slow: true,
    mayBeRefused: true,
  },
  { name: "64 MiB picture", file: "grande.bmp", bytes: large(), slow: true, inPlace: true },
];
