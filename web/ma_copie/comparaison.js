// A learner's ballon_jaune.BMP held against the copy that the task expects:
// right, or the first byte that differs, named as "Tous les octets" names
// bytes; a file that is no copy of the picture chosen says so at once.
import { ENTETES, STRUCTURE, lireEntete } from "../noyau/bmp.js";
import { carteDesOctets, quoiOctet } from "../noyau/carte.js";
import { quoiEnMots } from "../noyau/carte_mots.js";
import { hexa0x, nombre, octets } from "../noyau/nombres.js";

// `attendue` the expected copy, `obtenue` the learner's file's bytes, of the
// picture `original` (all its bytes) named `nom`; `telleQuelle()`, the copy
// that main.cpp unchanged writes, made only where the learner's is wrong.
// { juste, texte }.
export function comparer(attendue, obtenue, original, nom, telleQuelle = () => null) {
  if (obtenue.length !== attendue.length) {
    return { juste: false, texte: `Ce fichier fait ${octets(obtenue.length)}, et la copie de ${nom} doit en faire ` +
      `${nombre(attendue.length)}, la taille que son en-tête déclare\u00a0: ce n'est pas une copie de cette image. ` +
      "Faites tourner votre programme sur elle, puis choisissez le ballon_jaune.BMP qu'il a écrit." };
  }
  // No task changes the headers before the pixels.
  const debut = Math.min(ENTETES, lireEntete(original.subarray(0, ENTETES)).debut, attendue.length);
  for (let k = 0; k < debut; k++) {
    if (obtenue[k] !== attendue[k]) {
      return { juste: false, texte: `Ce fichier n'est pas une copie de ${nom}\u00a0: son en-tête diffère du sien dès ` +
        `l'octet ${nombre(k)}. Faites tourner votre programme sur cette image, puis choisissez le ballon_jaune.BMP qu'il a écrit.` };
    }
  }
  let premier = -1;
  let differents = 0;
  for (let k = 0; k < attendue.length; k++) {
    if (obtenue[k] === attendue[k]) continue;
    if (premier < 0) premier = k;
    differents++;
  }
  const telQuel = premier >= 0 ? telleQuelle() : null;
  if (telQuel && telQuel.length === obtenue.length && telQuel.every((v, k) => v === obtenue[k])) {
    return { juste: false, premier, texte: "Votre copie est celle qu'écrit main.cpp tel qu'il est\u00a0: avez-vous fait tourner " +
      "votre programme changé, et choisi le ballon_jaune.BMP qu'il a écrit\u00a0?" };
  }
  if (premier < 0) return { juste: true, texte: `C'est juste\u00a0: votre copie est, octet pour octet, celle qu'attend la tâche (${octets(attendue.length)}).` };
  const carte = carteDesOctets(original.subarray(0, STRUCTURE), original.length, attendue.length);
  return { juste: false, premier, texte: `Votre copie diffère de celle qu'attend la tâche sur ${octets(differents)}. Le premier est ` +
    `l'octet ${nombre(premier)} (${quoiEnMots(quoiOctet(carte, premier))})\u00a0: il vaut ${hexa0x(obtenue[premier])} ` +
    `(${obtenue[premier]}) dans votre copie, et devrait valoir ${hexa0x(attendue[premier])} (${attendue[premier]}).` };
}
