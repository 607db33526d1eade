// What the section "Pas à pas" says, as pure functions: main.cpp's lines with
// the stage marked, the state after a stage and what changed, what the stage
// did, and the words of its status line, as descriptions
// (noyau/description.js).
import { ENTETE_FICHIER, MAXIMUM, lireEntete } from "../noyau/bmp.js";
import { groupes } from "../noyau/groupes.js";
import { enAdresse, hexa, nombre, octets } from "../noyau/nombres.js";
import { TAMPON, valeurNommee } from "../noyau/main_cpp.js";

// The lines of the code, each { numero, texte, marque, signe }: marque
// on the lines of the stage `numero` (lireMainCpp().etapes) and on its call
// in main, and signe on the first of each.
export function codeMarque({ lignes, etapes }, numero) {
  const { debut, fin, appel } = etapes[numero];
  return lignes.map((texte, i) => {
    const n = i + 1;
    return { numero: n, texte, marque: (n >= debut && n <= fin) || n === appel, signe: n === debut || n === appel };
  });
}

// What the marks stand for: the stage that just ran, or where `faite` is
// false, the one about to run.
export function legendeDuCode({ etapes }, numero, faite) {
  const { nom, debut, fin, appel } = etapes[numero];
  return `Marquées d'un trait à gauche, et d'un ▶ à leur début\u00a0: la fonction ${nom} (lignes ${debut} à ${fin}), ` +
    `qui ${faite ? "vient de tourner" : "va tourner"}, et son appel dans main (ligne ${appel}).`;
}

// The status line once the stage `numero` has run.
export function annoncePas({ etapes }, numero) {
  const fin = numero === etapes.length - 1 ? " Le programme est allé au bout." : "";
  return `Étape ${numero + 1} sur ${etapes.length}\u00a0: ${etapes[numero].nom} a tourné.${fin}`;
}

// Before the first stage.
export function avantPas({ etapes }, nomFichier) {
  return [{ texte: `«\u00a0Étape suivante\u00a0» relance le programme sur ${nomFichier}, à part, sans passer par main\u00a0: ` +
    `elle appelle sa première étape, ${etapes[0].nom}, marquée dans le source, puis la page lit son état dans sa ` +
    "mémoire. Chaque clic suivant appelle l'étape d'après, dans l'ordre de main." }];
}

// A variable's value as the table shows it. `fins`: for each stream or
// buffer, the stage that ran and closed or released it.
function enClair({ nom, valeur: v }, fins, etat) {
  if (v.texte !== undefined) return `"${v.texte}"`;
  if (v.octets !== undefined) return hexa(v.octets);
  if (v.nombre !== undefined) return String(v.nombre);
  if (v.pointeur === 0) return "nullptr";
  if (nom !== TAMPON.pointeur) return fins[nom] ? `${enAdresse(v.pointeur)} (flux fermé par ${fins[nom]})` : enAdresse(v.pointeur);
  if (v.premiers === null) return `${enAdresse(v.pointeur)} (tampon libéré par ${fins[nom]}\u00a0: la page n'y lit plus rien)`;
  if (v.premiers.length === 0) return `${enAdresse(v.pointeur)} (${TAMPON.longueur} vaut 0\u00a0: la page n'y lit rien)`;
  const suite = valeurNommee(etat, TAMPON.longueur).nombre > v.premiers.length ? " …" : "";
  return `${enAdresse(v.pointeur)}\u00a0: ${hexa(v.premiers)}${suite}`;
}

// The state once a stage has run, what changed since the state before it,
// and what the stage did. `fait` is what the stepped run gives after it
// (commencerPas); `avant`: { precedent, the state before; sortie, the
// console's text before; tailleFichier, the file's size }.
export function decrirePas(code, { numero, etat, groupes: mesure, ecrits, sortie }, { precedent, sortie: sortieAvant, tailleFichier }) {
  const etape = code.etapes[numero];
  const fins = {};
  for (const e of code.etapes.slice(0, numero + 1)) for (const f of [...e.ferme, ...e.libere]) fins[f] ??= e.nom;
  const changees = [];
  const lignesEtat = etat.map((v) => {
    const texte = enClair(v, fins, etat);
    const change = changee(v.valeur, precedent.find((p) => p.nom === v.nom).valeur);
    if (change) changees.push(v.nom);
    return { cellules: [v.nom, v.type, change ? [{ marque: texte }] : texte] };
  });
  const blocs = [
    { tableau: `L'état du programme après ${etape.nom}`, colonnes: ["Variable", "Type", "Valeur"], hexa: [1, 2], lignes: lignesEtat },
    { texte: changees.length === 0 ? `${etape.nom} n'a changé aucune valeur de ce tableau.` :
      `Changé par ${etape.nom}, en gras et souligné\u00a0: ${changees.join(", ")}.` },
  ];
  const notes = { mettre_donnees_dans_tableau: lecture, colorer_image: coloration, enregistrer_image_filtree: ecriture, quitter: sortieDuProgramme };
  blocs.push(...(notes[etape.nom]?.({ etape, etat, mesure, ecrits, tailleFichier, nouveau: sortie.slice(sortieAvant.length) }) ?? []));
  return blocs;
}

// Whether a value differs from the one before: a pointer by its address and,
// where both were read, the bytes it points to; a released buffer keeps
// its address.
function changee(v, avant) {
  const [a, b] = [v, avant].map((x) => JSON.stringify({ ...x, octets: x.octets && hexa(x.octets), premiers: undefined }));
  return a !== b || (v.premiers && avant.premiers && hexa(v.premiers) !== hexa(avant.premiers));
}

// After mettre_donnees_dans_tableau: what it kept of the file, or why not.
function lecture({ etat, tailleFichier }) {
  const v = (nom) => valeurNommee(etat, nom);
  const [taille, debut] = [v("taillefichier").nombre, v("offset").nombre];
  if (v("orgBMPfile").pointeur === 0) return [{ texte: `Le programme n'a pas pu ouvrir ${v("infilename").texte}\u00a0: orgBMPfile vaut nullptr.` }];
  if (v("filecontent").pointeur === 0) {
    const entete = lireEntete(v("fileheader").octets);
    const pourquoi = entete.taille > MAXIMUM || entete.debut > MAXIMUM ?
      `fileheader déclare ${entete.taille > MAXIMUM ? `une taille de ${nombre(entete.taille)}` : `un début de l'image à ${nombre(entete.debut)}`}, ` +
        "soit 2\u00a0Gio ou plus, qu'un entier signé de 32\u00a0bits ne peut pas tenir. Il a refusé l'image avant d'en garder " +
        "la taille et le début" :
      `il n'a pas pu réserver les ${octets(entete.taille)} que fileheader déclare, et il a remis la taille et le début à 0`;
    return [{ texte: `Le programme a écrit «\u00a0erreur\u00a0»\u00a0: ${pourquoi}. filecontent vaut nullptr, taillefichier et ` +
      `offset valent ${taille === debut ? taille : `${taille} et ${debut}`}, et fileheader garde les ${ENTETE_FICHIER}\u00a0octets ` +
      "d'en-tête lus." }];
  }
  if (taille === 0) {
    return [{ texte: "taillefichier vaut 0, et pourtant filecontent n'est pas nullptr\u00a0: allouer_tampon réserve un octet " +
      "quand la taille est 0, car malloc(0) peut rendre nullptr. Ce tampon ne reçoit aucun octet du fichier." }];
  }
  const reste = tailleFichier < taille ? ` Le fichier n'a que ${octets(tailleFichier)}\u00a0: le programme a mis des zéros ` +
      `dans les ${octets(taille - tailleFichier)} de la fin du tampon.` :
    tailleFichier > taille ? ` Il n'a pas lu les ${octets(tailleFichier - taille)} qui restaient dans le fichier.` : "";
  return [{ texte: `Le programme a ouvert ${v("infilename").texte}, lu ses ${ENTETE_FICHIER} premiers octets dans fileheader, ` +
    `puis le fichier, sur les ${octets(taille)} qu'ils déclarent, dans le tampon filecontent, et refermé le fichier.${reste}` }];
}

// After colorer_image: its first groups before and after, and how many
// bytes changed, as the explanation shows them.
function coloration({ etat, mesure }) {
  if (mesure) {
    return groupes({ entete: { debut: mesure.debut, taille: mesure.taille }, tailleCopie: mesure.taille, gardee: true,
      avant: mesure.avant, apres: mesure.apres, changes: mesure.changes });
  }
  const vide = valeurNommee(etat, "filecontent").pointeur === 0 ? "filecontent vaut nullptr et taillefichier 0" : "taillefichier vaut 0";
  return [{ texte: `${vide}\u00a0: colorer_image n'a aucun octet à changer.` }];
}

// After enregistrer_image_filtree: the copy, and the address that fopen gave.
function ecriture({ etat, ecrits }) {
  const v = (nom) => valeurNommee(etat, nom);
  const nom = v("outfilename").texte;
  if (v("blueBMPfile").pointeur === 0) return [{ texte: `Le programme n'a pas pu ouvrir ${nom}\u00a0: blueBMPfile vaut nullptr.` }];
  const taille = v("taillefichier").nombre;
  const comment = taille > 0 ? `, y a écrit les ${octets(taille)} du tampon, autant que taillefichier, et l'a refermé` :
    " et refermé sans rien y écrire, car taillefichier vaut 0";
  const blocs = [{ texte: `${nom} existe maintenant, et fait ${octets(ecrits)}\u00a0: le programme l'a ouvert${comment}.` }];
  if (v("blueBMPfile").pointeur === v("orgBMPfile").pointeur) {
    blocs.push({ texte: "blueBMPfile a la même adresse que orgBMPfile\u00a0: fopen a redonné la place du flux que le programme " +
      `avait fermé. orgBMPfile la garde encore, mais elle ne désigne plus ${v("infilename").texte}.` });
  }
  return blocs;
}

// After quitter: the closing prompt, and what a console would do then.
function sortieDuProgramme({ etape, etat, nouveau }) {
  const liberes = etape.libere.map((nom) => (valeurNommee(etat, nom).pointeur === 0 ?
    `a passé ${nom}, qui vaut nullptr, à free, qui n'a rien à libérer, puis` :
    `a libéré le tampon sur lequel pointe ${nom}, qui garde pourtant son adresse, puis`));
  return [
    { texte: `${etape.nom} ${liberes.map((l) => `${l} `).join("")}a écrit son invite de fin. Ce qui est arrivé à la console ` +
      `à cette étape\u00a0: «\u00a0${nouveau.replace(/\n$/, "")}\u00a0».` },
    { texte: "À une console, le programme attendrait maintenant qu'on appuie sur ENTRÉE\u00a0; ici, son entrée se termine " +
      "aussitôt, et il s'arrête." },
  ];
}

// Beside the console: what standard output holds and has not written.
export function decrireAttente(attente) {
  if (attente === "") return [];
  return [{ texte: `Le programme a aussi écrit «\u00a0${attente}\u00a0», sans fin de ligne\u00a0: son tampon de sortie le garde ` +
    "encore. Il apparaîtra avec l'invite de fin, comme à une console." }];
}
