// What the page says is written first as a description, with no DOM, so that
// it can be tested under Node; rendu.js turns it into elements. A
// description is a list of blocks, each one of:
//
//   { titre }                                a heading
//   { texte }                                a paragraph
//   { tableau, colonnes, hexa, lignes }      a table: its caption, its column
//                                            headings, the indices of the
//                                            columns in hexadecimal, and its
//                                            rows, each { cellules, octets }
//                                            with octets the [debut, fin) of
//                                            the file that the row stands for
//   { liste }                                terms and their values, [[t, v]...]
//
// A cell is a string, or a list of pieces, each a string or { marque }: a
// byte that the program changed.

// A description as lines of text, as the section reads: "### " before a
// heading, a table's caption in brackets and its rows between bars, a
// changed byte in brackets, "- " before a term and " | " before its value.
export function enTexte(blocs) {
  const cellule = (c) => (typeof c === "string" ? c : c.map((p) => (typeof p === "string" ? p : `[${p.marque}]`)).join(""));
  const rang = (cellules) => `| ${cellules.map(cellule).join(" | ")} |`;
  return blocs.flatMap((b) => {
    if (b.titre !== undefined) return [`### ${b.titre}`];
    if (b.texte !== undefined) return [b.texte];
    if (b.tableau !== undefined) return [`[${b.tableau}]`, rang(b.colonnes), ...b.lignes.map((l) => rang(l.cellules))];
    return b.liste.map(([terme, valeur]) => `- ${terme} | ${valeur}`);
  }).join("\n") + "\n";
}
