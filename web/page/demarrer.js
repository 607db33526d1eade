// The page's entry. The same script is the page's and, from a blob: URL,
// its worker's. ballonJaune, the program's factory, and ballonEchantillon,
// make_sample's, which draws the samples, are the names taken from outside
// the modules: their own scripts, which Emscripten makes, declare them just
// ahead of them.
/* global ballonJaune, ballonEchantillon */
import { dessinerLesImages } from "../execution/dessin.js";
import { servir } from "../execution/messages.js";
import { executerLeProgramme } from "../execution/programme.js";
import { compterLesChangements } from "../explication/comptage.js";
import { commencerLePasAPas } from "../pas_a_pas/execution.js";
import { page } from "./page.js";

// What a worker does: each function that the page calls in one.
const FONCTIONS_DES_TRAVAILLEURS = [executerLeProgramme, dessinerLesImages, compterLesChangements, commencerLePasAPas];

if (typeof document === "undefined") servir(ballonJaune, FONCTIONS_DES_TRAVAILLEURS);
else page(ballonJaune, document.currentScript.textContent, ballonEchantillon);
