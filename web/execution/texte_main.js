// main.cpp's text, put into the page's script at build time (the bundler
// takes .cpp files as text): "Pas à pas" shows it, and a stepped run finds
// the program's stages and state in it.
import texte from "../../main.cpp";

export const TEXTE_MAIN = texte;
