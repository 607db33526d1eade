// The page's entry. The same script is the page's and, from a blob: URL,
// its worker's. ballonJaune, the program's factory, is the one name taken
// from outside the modules: the program's own script, which Emscripten
// makes, declares it just ahead of them.
/* global ballonJaune */
import { travailleur } from "../execution/travailleur.js";
import { page } from "./page.js";

if (typeof document === "undefined") travailleur(ballonJaune);
else page(ballonJaune, document.currentScript.textContent);
