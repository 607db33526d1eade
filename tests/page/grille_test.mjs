// Where each key of the WAI-ARIA grid pattern moves the current byte of the
// grid of "Tous les octets" (touche() in web/octets/grille.js), under Node:
// lines of 16 bytes, a grid of 100 bytes (its last line 96 to 99) and 5
// lines a screen, against answers worked out by hand.
//
//   node tests/page/grille_test.mjs
//
// One line per case, then "N passed, N failed"; exit status 1 on a failure.
import { touche } from "../../web/octets/grille.js";
import { tally } from "./textes.mjs";

const { report, end } = tally();

// [key, with Ctrl, from, to]; null: a key that the grid leaves alone.
const cases = [
  ["ArrowRight", false, 5, 6], ["ArrowRight", false, 15, 16], ["ArrowRight", false, 99, 99],
  ["ArrowLeft", false, 16, 15], ["ArrowLeft", false, 0, 0],
  ["ArrowDown", false, 5, 21], ["ArrowDown", false, 90, 90], ["ArrowDown", false, 83, 99],
  ["ArrowUp", false, 21, 5], ["ArrowUp", false, 5, 5],
  ["Home", false, 37, 32], ["End", false, 37, 47], ["End", false, 97, 99],
  ["Home", true, 57, 0], ["End", true, 5, 99],
  ["PageDown", false, 5, 85], ["PageDown", false, 50, 98], ["PageUp", false, 90, 10], ["PageUp", false, 50, 2],
  ["a", false, 5, null], ["Tab", false, 5, null],
];
for (const [key, ctrlKey, from, want] of cases) {
  const got = touche({ key, ctrlKey, metaKey: false }, from, 100, 5);
  report(`${ctrlKey ? "Ctrl+" : ""}${key} from byte ${from}`, got === want ? "" : `byte ${got}, want ${want}`);
}
end();
