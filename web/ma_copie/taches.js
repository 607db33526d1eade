// "Vérifier ma copie": the changes that a learner makes to main.cpp, and the
// copy that the changed program must write of a picture, worked out here
// from the picture's bytes as main.cpp reads them.
import { ENTETES, MAXIMUM, lireEntete, lignes } from "../noyau/bmp.js";
import { aspectDeLaCopie } from "../noyau/couleurs.js";

export const TACHES = [
  {
    id: "cyan",
    titre: "Rendre l'image cyan",
    consigne: "Changez colorer_image pour qu'elle mette à 255 le premier et le deuxième octet de chaque groupe de trois, " +
      "au lieu du deuxième et du troisième\u00a0: le bleu et le vert d'un pixel de 24\u00a0bits, dans les lignes qui " +
      "commencent au premier octet d'un groupe. Le reste du programme ne change pas.",
    // Each group from the offset: its first and second byte, as far as the declared size.
    colorer(copie, debut) {
      for (let i = debut; i < copie.length; i += 3) {
        copie[i] = 255;
        if (i + 1 < copie.length) copie[i + 1] = 255;
      }
      return null;
    },
  },
  {
    id: "lignes",
    titre: "Colorer ligne par ligne, sans rayures",
    consigne: "Changez colorer_image pour que les groupes de trois de chaque ligne partent de son premier octet de pixel, " +
      "et que le remplissage reste tel quel\u00a0: aucune copie n'est plus rayée. main.cpp ne lit que l'en-tête du " +
      "fichier\u00a0: votre programme doit aussi lire la largeur (octets 18 à 21) et la hauteur (octets 22 à 25), et " +
      "vérifier que l'en-tête de l'image fait 40\u00a0octets ou plus (octets 14 à 17), que l'image a 24\u00a0bits par " +
      "pixel (octets 28 et 29) et aucune compression (octets 30 à 33).",
    // Each row's pixel bytes, from its first: the second and third byte of
    // each group. The learner's program reads Windows' fields within the
    // declared size, and stops at its end whatever the header says.
    colorer(copie, debut, image) {
      if (image.illisible || image.dib < 40 || copie.length < ENTETES || aspectDeLaCopie(image) === null) {
        return "Cette tâche demande une image Windows (un en-tête d'image de 40\u00a0octets ou plus) de 24\u00a0bits " +
          "par pixel sans compression\u00a0: prenez l'un des exemples.";
      }
      const rangs = lignes(image, debut);
      for (let r = 0; r < rangs.nombre && debut + r * rangs.tailleLigne < copie.length; r++) {
        const ligne = debut + r * rangs.tailleLigne;
        for (let x = 0; x < rangs.pixels && ligne + x < copie.length; x += 3) {
          if (ligne + x + 1 < copie.length) copie[ligne + x + 1] = 255;
          if (ligne + x + 2 < copie.length) copie[ligne + x + 2] = 255;
        }
      }
      return null;
    },
  },
];

// main.cpp as it is: the second and third byte of each group from the
// offset, as far as the declared size.
export const TEL_QUEL = {
  id: "tel-quel",
  colorer(copie, debut) {
    for (let i = debut; i < copie.length; i += 3) {
      if (i + 1 < copie.length) copie[i + 1] = 255;
      if (i + 2 < copie.length) copie[i + 2] = 255;
    }
    return null;
  },
};

// The copy that the program changed for `tache` writes of the file whose
// bytes are `octets`: as main.cpp reads it, the declared size, cut or
// filled out with zeros, and nothing (an empty copy) where the size or the
// offset reaches 2 GiB. { copie } or { pasPourCetteImage }, why the task
// does not fit the picture.
export function copieAttendue(tache, octets) {
  const { taille, debut, image } = lireEntete(octets.subarray(0, 54));
  if (taille > MAXIMUM || debut > MAXIMUM) return { copie: new Uint8Array(0) };
  const copie = new Uint8Array(taille);
  copie.set(octets.subarray(0, taille));
  const non = tache.colorer(copie, debut, image);
  return non ? { pasPourCetteImage: non } : { copie };
}
