// The program as the page holds it, for the tests that run it under Node:
// its factory, from the program's script that the page was assembled from,
// in strict mode as there, that script's text, and the memory's limits that
// the page gives it.
import fs from "node:fs";

export function programmeDeLaPage(pageHtml, programJs) {
  const glue = fs.readFileSync(programJs, "utf8");
  const fabrique = new Function(`"use strict";\n${glue}\nreturn ballonJaune;`)();
  const sizes = /<span id="memoire" data-initiale="(\d+)" data-maximale="(\d+)">/.exec(fs.readFileSync(pageHtml, "utf8"));
  if (!sizes) throw new Error("the page states no memory sizes");
  return { glue, fabrique, limites: { initiale: Number(sizes[1]), maximale: Number(sizes[2]) } };
}
