// main.cpp's text, put into the page's script at build time (the bundler
// takes .cpp files as text), alone in its module: the tests under Node read
// main.cpp themselves.
import texte from "../../main.cpp";

export const TEXTE_MAIN = texte;
