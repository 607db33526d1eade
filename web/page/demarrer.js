// The page's entry. The same script is the page's and, from a blob: URL,
// its worker's. ballonJaune, the program's factory, and ballonEchantillon,
// make_sample's, which draws the samples, are the names taken from outside
// the modules: their own scripts, which Emscripten makes, declare them just
// ahead of them.
/* global ballonJaune, ballonEchantillon */
import { travailleur } from "../execution/travailleur.js";
import { page } from "./page.js";

if (typeof document === "undefined") travailleur(ballonJaune);
else page(ballonJaune, document.currentScript.textContent, ballonEchantillon);
