// What the page says of a run, as pure functions: from what the program read
// and wrote to a description (noyau/description.js) of the section "Ce que
// le programme a lu et écrit".
import { CHAMPS_FICHIER, COMPRESSIONS, ENTETE_FICHIER, MAXIMUM, NOMS_DES_CHAMPS, lignes } from "../noyau/bmp.js";
import { aspectDeLaCopie } from "../noyau/couleurs.js";
import { groupes } from "../noyau/groupes.js";
import { hexa, nombre, octets, plage } from "../noyau/nombres.js";

// As the console writes it.
const commeLaConsole = (n) => (n > MAXIMUM ? `${n}\u00a0: 2\u00a0Gio ou plus` : String(n));

// The section for one run. `faits`:
//   entete        lireEntete() of the file's first bytes
//   texte         the console text
//   tailleFichier, tailleCopie   in bytes
//   gardee        whether the browser kept the copy, so that it can be read
//   avant, apres  the bytes of the first groups (at most 3 * GROUPES from
//                 the offset, never past the copy's end), in the file (a
//                 short file counted as zero-filled) and in the copy; null
//                 where aCompter() is false
//   limiteEnMots  the page's memory limit, as the page states it
//   changes       how many bytes the program changed, or null while counted
export function expliquer(faits) {
  const { entete, texte, tailleFichier, tailleCopie } = faits;
  const blocs = [{ titre: "L'en-tête du fichier" }, ...enteteFichier(entete, tailleFichier)];
  if (texte.includes("erreur")) {
    blocs.push({ titre: "Pourquoi «\u00a0erreur\u00a0»" }, { texte: pourquoiErreur(faits) });
    return blocs;
  }
  if (tailleCopie > 0) blocs.push(...groupes(faits));
  // An empty file has said it all above.
  if (tailleFichier > 0) {
    blocs.push({ titre: "La taille du fichier" }, { texte: lesTaillesEnMots(tailleFichier, entete.taille) });
    blocs.push({ titre: "Ce que dit l'en-tête de l'image" }, ...enteteImage(entete.image, tailleCopie));
  }
  return blocs;
}

function enteteFichier({ octetsDuFichier, taille, debut }, tailleFichier) {
  const blocs = [];
  if (tailleFichier === 0) {
    blocs.push({ texte: "Le fichier est vide (0\u00a0octet)\u00a0: le programme lit un en-tête de zéros, donc une " +
      "taille de 0 et un début de l'image à 0, et il écrit une copie vide." });
  } else if (tailleFichier < ENTETE_FICHIER) {
    blocs.push({ texte: `Le fichier n'a que ${octets(tailleFichier)}\u00a0: le programme compte les octets ` +
      "d'en-tête qui lui manquent comme des zéros." });
  }
  const champTaille = octetsDuFichier.subarray(CHAMPS_FICHIER[1].debut, CHAMPS_FICHIER[1].fin);
  const valeurs = { taille: commeLaConsole(taille), debut: commeLaConsole(debut) };
  blocs.push(
    { texte: "Les nombres de l'en-tête sont écrits octet de poids faible en premier\u00a0: " +
      `${hexa(champTaille)} se lit ${hexa([...champTaille].reverse())} en hexadécimal, soit ${taille}.` },
    {
      tableau: `Les ${ENTETE_FICHIER}\u00a0octets de l'en-tête du fichier, en hexadécimal`,
      colonnes: ["Octets", "Champ", "Hexadécimal", "En décimal"],
      hexa: [2, 3],
      lignes: CHAMPS_FICHIER.map(({ champ, debut: d, fin }) => ({
        cellules: [plage(d, fin), NOMS_DES_CHAMPS[champ], hexa(octetsDuFichier.subarray(d, fin)), valeurs[champ] ?? ""],
        octets: [d, fin],
      })),
    },
  );
  return blocs;
}

// Whether the section says how many bytes the program changed: where it
// shows the groups of a copy that the page can read again.
export function aCompter({ texte, tailleCopie, gardee }) {
  return !texte.includes("erreur") && tailleCopie > 0 && gardee;
}

function pourquoiErreur({ texte, entete: { taille, debut }, limiteEnMots }) {
  if (!texte.startsWith("fichier ouvert")) return "Le programme n'a pas pu ouvrir le fichier\u00a0: il écrit «\u00a0erreur\u00a0» et une copie vide.";
  if (taille > MAXIMUM || debut > MAXIMUM) {
    const champ = taille > MAXIMUM ? `La taille déclarée, ${nombre(taille)}\u00a0octets,` : `Le début de l'image déclaré, ${nombre(debut)},`;
    return `${champ} atteint 2\u00a0Gio ou plus\u00a0: le programme garde la taille et le début dans des entiers signés de ` +
      `32\u00a0bits, qui s'arrêtent juste avant 2\u00a0Gio (${nombre(2 ** 31)}). Il refuse le fichier, écrit «\u00a0erreur\u00a0» et une copie vide.`;
  }
  return `Le programme n'a pas pu réserver les ${nombre(taille)}\u00a0octets que l'en-tête déclare\u00a0: c'est plus que ` +
    `ce que les ${limiteEnMots} de mémoire que cette page lui donne peuvent contenir à côté du programme lui-même. ` +
    "Il écrit «\u00a0erreur\u00a0» et une copie vide\u00a0; installé sur un ordinateur, le programme irait jusqu'au bout.";
}

function lesTaillesEnMots(reelle, declaree) {
  if (reelle === declaree) return `Le fichier fait ${octets(reelle)}, autant que son en-tête en déclare.`;
  const debut = `Le fichier fait ${octets(reelle)}, mais son en-tête en déclare ${nombre(declaree)}\u00a0: `;
  if (reelle < declaree) return `${debut}le programme a rempli le reste de la copie de zéros, ` +
    "et ceux qui tombent dans l'image sont colorés comme les autres octets.";
  return `${debut}le programme a laissé de côté les ${octets(reelle - declaree)} de la fin.`;
}

// The picture's own header, and what the copy looks like because of it.
function enteteImage(image, tailleCopie) {
  if (image.illisible) {
    const annonce = image.dib === null ? "" : ` (il annonce ${octets(image.dib)})`;
    return [{ texte: `L'en-tête de l'image est trop court ou trop étrange pour être lu${annonce}\u00a0: ` +
      "la page ne devine rien de ses pixels." }];
  }
  const { dib, largeur, hauteur, bits, compression } = image;
  const liste = [
    ["Taille de cet en-tête", `${octets(dib)}${dib === 12 ? " (en-tête OS/2)" : ""}`],
    ["Largeur", `${nombre(largeur)}\u00a0pixels`],
    ["Hauteur", `${nombre(Math.abs(hauteur))}\u00a0pixels${hauteur < 0 ? ", rangés de haut en bas" : ""}`],
    ["Bits par pixel", String(bits)],
    ["Compression", `${compression} (${COMPRESSIONS[compression] ?? "inconnue"})`],
  ];
  return [{ liste }, { texte: couleurs(image, tailleCopie) }];
}

function couleurs(image, tailleCopie) {
  const { largeur, bits } = image;
  if (tailleCopie === 0) return "La copie est vide\u00a0: elle n'a aucun pixel à montrer.";
  const aspect = aspectDeLaCopie(image);
  if (aspect === null) {
    const sorte = bits !== 24 ? `Cette image a ${bits}\u00a0bit${bits > 1 ? "s" : ""} par pixel` : "Cette image est compressée";
    return `${sorte}, et non 24\u00a0bits sans compression. Le programme change ` +
      "des octets qui ne sont pas des pixels bleu-vert-rouge\u00a0: les couleurs de la copie ne sont pas simplement jaunes.";
  }
  const { pixels, remplissage, tailleLigne } = lignes(image, 0);
  const debut = `Chaque ligne de ${nombre(largeur)}\u00a0pixels fait ${octets(pixels)}, plus ${octets(remplissage)} de ` +
    `remplissage pour arriver à un multiple de 4\u00a0: ${octets(tailleLigne)} en tout. Les groupes de trois du programme ` +
    "se suivent d'une ligne à la suivante, remplissage compris. ";
  if (aspect === "rayee") {
    return `${debut}${nombre(tailleLigne)} n'est pas un multiple de 3\u00a0: d'une ligne à la suivante, les groupes se décalent ` +
      `de ${octets(remplissage)}. Une ligne sur trois seulement, à partir de la première, garde son bleu et devient ` +
      "jaune\u00a0; les autres gardent leur rouge ou leur vert à la place. La copie est rayée.";
  }
  if (remplissage === 0) {
    return `${debut}Une ligne fait donc un multiple de 3\u00a0octets\u00a0: chaque groupe tombe sur un pixel, qui garde son bleu ` +
      "et prend 255 de vert et de rouge. La copie est jaune.";
  }
  if (remplissage === 3) {
    return `${debut}${nombre(tailleLigne)} est un multiple de 3\u00a0: les groupes restent alignés sur les pixels d'une ligne à ` +
      "l'autre, et la copie est jaune. Le programme met aussi à 255 deux des trois octets de remplissage de " +
      "chaque ligne, qu'aucune visionneuse ne montre.";
  }
  return `${debut}${nombre(tailleLigne)} n'est pas un multiple de 3, mais l'image n'a qu'une ligne\u00a0: elle ne montre ` +
    "pas de rayure, et la copie est jaune.";
}
