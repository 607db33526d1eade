// The count of the bytes where a copy differs from its file (changees() in
// web/noyau/blobs.js), against a plain count of the same bytes: file and
// copy made of many parts of unequal sizes, so that their chunks come
// unequal too, a file shorter or longer than the copy (its missing bytes
// count as zeros), an empty copy, both ways of reading (with the page's
// pause between parts or without), and a count ended meanwhile.
//
//   node tests/page/blobs_test.mjs
//
// One line a case, then "N passed, N failed"; exit status 1 on a failure.
import { changees } from "../../web/noyau/blobs.js";
import { tally } from "./textes.mjs";
import "./transfert.mjs";

// A small generator, so that every run sees the same bytes.
let graine = 2463534242;
const hasard = (n) => {
  graine ^= graine << 13;
  graine ^= graine >>> 17;
  graine ^= graine << 5;
  graine >>>= 0;
  return graine % n;
};
const octets = (n) => Uint8Array.from({ length: n }, () => hasard(4)); // few values, so many bytes equal
const enParties = (bytes) => {
  const parts = [];
  for (let k = 0; k < bytes.length;) {
    const n = 1 + hasard(5000);
    parts.push(bytes.slice(k, k + n));
    k += n;
  }
  return new Blob(parts);
};
const compte = (file, copy) => copy.reduce((n, b, i) => n + (b !== (i < file.length ? file[i] : 0)), 0);
const pause = () => new Promise((resolve) => setTimeout(resolve));

const { report, end } = tally();
for (const [nom, tailleFichier, tailleCopie] of [["file and copy of one size", 60_000, 60_000],
  ["a file shorter than the copy", 20_000, 70_000], ["a file longer than the copy", 90_000, 30_000],
  ["an empty copy", 5_000, 0], ["an empty file", 0, 10_000]]) {
  const file = octets(tailleFichier);
  const copy = octets(tailleCopie);
  const want = compte(file, copy);
  const got = [await changees(enParties(file), enParties(copy)), await changees(enParties(file), enParties(copy), null, pause)];
  report(`${nom}: ${want} bytes changed`, got.every((n) => n === want) ? "" : `counted ${got.join(" and ")}`);
}
const arret = new AbortController();
arret.abort();
const fin = await changees(enParties(octets(1000)), enParties(octets(1000)), arret.signal);
report("a count ended meanwhile gives null", fin === null ? "" : `gave ${fin}`);
end();
