// The program's first groups of three bytes, before and after, as a
// description (description.js): the explanation shows them after a run,
// "Pas à pas" after colorer_image.
import { hexa, nombre, octets, plage } from "./nombres.js";

// How many groups of three are shown, from the offset.
export const GROUPES = 8;

// The first GROUPES groups of three bytes from the offset, before and after,
// and how many bytes changed. `entete`: { debut, taille }, the offset and the
// declared size; `avant`, `apres`: the bytes of the first groups (at most
// 3 * GROUPES from the offset, never past the copy's end); `gardee`: whether
// the browser kept the copy; `changes`: how many bytes the program changed,
// or null while they are counted.
export function groupes({ entete, tailleCopie, gardee, avant, apres, changes }) {
  const { debut, taille } = entete;
  const blocs = [{ titre: "Les premiers groupes de trois octets" }];
  if (!gardee) {
    blocs.push({ texte: "Le navigateur n'a pas gardé la copie\u00a0: la page ne peut pas en relire les octets." });
    return blocs;
  }
  if (debut >= tailleCopie) {
    blocs.push({ texte: `Le début de l'image (${debut}) atteint ou dépasse la taille déclarée ` +
      `(${taille})\u00a0: il n'y a aucun groupe de trois octets à changer.` });
  } else {
    const lignes = [];
    for (let g = 0; 3 * g < apres.length && g < GROUPES; g++) {
      const [a, b] = [3 * g, Math.min(3 * g + 3, apres.length)];
      const [de, vers] = [avant.subarray(a, b), apres.subarray(a, b)];
      lignes.push({ cellules: [String(g + 1), plage(debut + a, debut + b), hexa(de), marque(de, vers)], octets: [debut + a, debut + b] });
    }
    blocs.push(
      { texte: `À partir de l'octet ${debut}, le début de l'image, le programme coupe les octets en groupes ` +
        "de trois et met à 255 (FF) le deuxième et le troisième de chaque groupe. Les octets qu'il a changés sont " +
        "marqués, en gras et soulignés." },
      {
        tableau: lignes.length > 1 ? `Les ${lignes.length} premiers groupes, avant et après` : "Le premier groupe, avant et après",
        colonnes: ["Groupe", "Octets", "Avant", "Après"],
        hexa: [2, 3],
        lignes,
      },
    );
  }
  const sur = tailleCopie > 1 ? `les ${nombre(tailleCopie)}` : "l'octet";
  blocs.push({ titre: "Les octets changés" }, {
    texte: changes === null ? "Comptage des octets changés…" : `Le programme a changé ${octets(changes)} sur ${sur} de la taille déclarée.`,
  });
  return blocs;
}

// The bytes after, each that changed as { marque }.
function marque(avant, apres) {
  const pieces = [];
  apres.forEach((b, i) => {
    if (i > 0) pieces.push(" ");
    pieces.push(b === avant[i] ? hexa([b]) : { marque: hexa([b]) });
  });
  return pieces;
}
