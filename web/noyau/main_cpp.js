// What the page finds in main.cpp's text (texte_main.js), as "Pas à pas"
// shows it and runs it and the exercises ask about it: the program's state,
// its stages in the order that main calls them, and what each stage closes
// or releases. Lines are numbered from 1.

// The buffer that main.cpp reads the file into, the variable that holds its
// length, and the one that holds where its pixels start.
export const TAMPON = { pointeur: "filecontent", longueur: "taillefichier", debut: "offset" };

// The value of the variable `nom` in a state that a stepped run read
// (pas_a_pas/etat_du_programme.js).
export const valeurNommee = (etat, nom) => etat.find((v) => v.nom === nom)?.valeur;

// The code's lines, and:
//   variables  the declarations at the top level, in their order:
//              { nom, type, ligne }, the type as written, an array's
//              length after it ("char[11]")
//   etapes     each call in main with no argument, in its order: { nom,
//              debut, fin (the lines of its definition), appel (the line
//              of the call), ferme, libere (the names that it passes to
//              fclose and to free) }
export function lireMainCpp(texte) {
  const lignes = texte.replace(/\n$/, "").split("\n");
  const variables = [];
  lignes.forEach((ligne, i) => {
    const m = /^([A-Za-z_][\w:]*(?: [\w:]+)*\**) (\w+)(\[\d+\])?(?: = .*)?;$/.exec(ligne);
    if (m) variables.push({ nom: m[2], type: m[1] + (m[3] ?? ""), ligne: i + 1 });
  });
  const main = corps(lignes, "main");
  if (!main) throw new Error("main.cpp: no main() found");
  const etapes = [];
  for (let i = main.debut; i < main.fin; i++) {
    const appel = /^\s+(\w+)\(\);$/.exec(lignes[i - 1]);
    if (!appel) continue;
    const definition = corps(lignes, appel[1]);
    if (!definition) throw new Error(`main.cpp: main calls ${appel[1]}, whose definition is not found`);
    const texteDe = lignes.slice(definition.debut - 1, definition.fin).join("\n");
    const passes = (fonction) => [...texteDe.matchAll(new RegExp(`\\b${fonction}\\((\\w+)\\)`, "g"))].map((x) => x[1]);
    etapes.push({ nom: appel[1], ...definition, appel: i, ferme: [...new Set(passes("fclose"))], libere: [...new Set(passes("free"))] });
  }
  return { lignes, variables, etapes };
}

// The lines of the definition of the function `nom` with no parameter: from
// its signature to the brace that closes it, at the start of a line.
function corps(lignes, nom) {
  const debut = lignes.findIndex((l) => new RegExp(`^[\\w:]+(?: [\\w:*]+)* ${nom}\\(\\)$`).test(l));
  if (debut < 0) return null;
  const fin = lignes.findIndex((l, i) => i > debut && l === "}");
  return fin < 0 ? null : { debut: debut + 1, fin: fin + 1 };
}
