// The exercises, as pure functions: what each asks of the picture chosen,
// its answer as the page's own reader of the format works it out, and how
// an answer is judged, with a hint for each known mistake. The stepped run's
// exercise is judged against what the learner's own stepped run read from
// the program's memory. section.js shows them.
import { MAXIMUM, champ, lireEntete } from "../noyau/bmp.js";
import { carteDesOctets } from "../noyau/carte.js";
import { aspectDeLaCopie, lignesQuiGardentLeBleu } from "../noyau/couleurs.js";
import { enAdresse, etendue, nombre, octets } from "../noyau/nombres.js";
import { TAMPON, valeurNommee } from "../noyau/main_cpp.js";

// What the exercises know of a picture, from its first bytes (STRUCTURE)
// and its size: its headers, the map of its bytes and the copy that the
// program will write (as long as it declares); `refuse` where the program
// will refuse it at once, printing no size ("erreur"); `sansCopie` where it
// will write an empty copy: refused, or a size that its memory cannot hold
// (`tailleMaximale`), printed before "erreur".
export function faitsDeLImage(premiers, tailleFichier, tailleMaximale = MAXIMUM) {
  const entete = lireEntete(premiers);
  const refuse = entete.taille > MAXIMUM || entete.debut > MAXIMUM;
  const sansCopie = refuse || entete.taille > tailleMaximale;
  const carte = carteDesOctets(premiers, tailleFichier, sansCopie ? 0 : entete.taille);
  return { premiers, entete, carte, tailleFichier, refuse, sansCopie };
}

// The same once the program has run, and printed `texte`: near its memory's
// limit, only the run tells whether the size could be had. Null where
// nothing changes.
export function apresLExecution(faits, texte) {
  const refuse = faits.refuse || !texte.includes("Taille du fichier");
  const sansCopie = faits.sansCopie || texte.includes("erreur");
  if (refuse === faits.refuse && sansCopie === faits.sansCopie) return null;
  return { ...faits, refuse, sansCopie, carte: carteDesOctets(faits.premiers, faits.tailleFichier, sansCopie ? 0 : faits.entete.taille) };
}

// An answer's verdict: { juste } true or false, `texte` what it says, and
// with `indices` (hints wanted) the hint of the mistake it shows. A blank or
// malformed answer is { juste: false, invalide: true }; one that cannot be
// judged yet, { attente: true }.
const juste = (texte) => ({ juste: true, texte });
const invalide = (texte) => ({ juste: false, invalide: true, texte });
const FAUX = "Ce n'est pas la bonne réponse.";
function faux(indice, generique, indices) {
  return { juste: false, texte: `${FAUX} ${indices && indice ? indice : generique}` };
}

// A whole number as a learner types it: decimal, its digits grouped by
// spaces or not, or hexadecimal after 0x. { nombre } or { erreur }.
function lireEntier(texte) {
  const t = String(texte ?? "").replace(/\s/g, ""); // \s takes the no-break spaces too
  if (t === "") return { erreur: "Écrivez d'abord votre réponse\u00a0: un nombre entier, en décimal." };
  const m = /^(?:0x([0-9a-f]+)|(\d+))$/i.exec(t);
  if (!m) return { erreur: `«\u00a0${String(texte).trim()}\u00a0» n'est pas un nombre entier\u00a0: écrivez-le en chiffres, en décimal (54).` };
  return { nombre: m[1] !== undefined ? parseInt(m[1], 16) : Number(m[2]) };
}

// A little-endian field read the wrong way, or one byte off.
const grosBoutiste = (o, debut, fin) => {
  let v = 0;
  for (let i = debut; i < fin; i++) v = v * 256 + (o[i] ?? 0);
  return v;
};
const decale = (o, debut, fin) => [champ(o, { debut: debut + 1, fin: fin + 1 }), champ(o, { debut: debut - 1, fin: fin - 1 })];

// The mistakes that give a value instead of a header field: [value, hint].
function erreursDeChamp(o, debut, fin) {
  return [
    [grosBoutiste(o, debut, fin), `Vous avez lu les octets ${debut} à ${fin - 1} dans l'ordre où ils sont écrits. Les nombres ` +
      "d'un BMP sont écrits octet de poids faible en premier (petit-boutiste)\u00a0: lisez-les du dernier au premier."],
    ...decale(o, debut, fin).map((v) => [v, `Les octets se comptent à partir de 0, et ce champ est aux octets ${debut} ` +
      `à ${fin - 1}\u00a0: du ${debut + 1}e au ${fin}e octet du fichier, si l'on compte à partir de 1.`]),
  ];
}

// The first hint whose value is the answer, other than the right one.
const indiceDe = (n, attendu, erreurs) => erreurs.find(([v]) => v !== undefined && v !== attendu && v === n)?.[1];

// A number to find, judged against `attendu`, with `erreurs` [value, hint].
function juger(texte, attendu, erreurs, generique, indices) {
  const r = lireEntier(texte);
  if (r.erreur) return invalide(r.erreur);
  if (r.nombre === attendu) return juste(`C'est juste\u00a0: ${nombre(attendu)}.`);
  return faux(indiceDe(r.nombre, attendu, erreurs), generique, indices);
}

function erreursDeTaille(f) {
  const { entete, carte, tailleFichier } = f;
  const e = erreursDeChamp(f.premiers, 2, 6);
  e.push([tailleFichier, "C'est la taille réelle du fichier. Le programme affiche celle que déclare son en-tête, aux " +
    "octets 2 à 5, même quand elle diffère."]);
  const { image } = carte;
  if (carte.rangs && image.bits === 24) {
    const { largeur } = image;
    const hauteur = Math.abs(image.hauteur);
    const pixels = largeur * hauteur * 3;
    e.push([pixels, "C'est la taille des pixels seuls, largeur × hauteur × 3\u00a0: le fichier compte aussi ses en-têtes " +
      "et le remplissage de ses lignes. Lisez plutôt la taille aux octets 2 à 5."]);
    if (carte.rangs.remplissage) e.push([pixels + entete.debut, "Vous avez oublié le remplissage\u00a0: chaque ligne est arrondie à un multiple de 4\u00a0octets. " +
      "Lisez plutôt la taille aux octets 2 à 5."]);
    e.push([carte.rangs.tailleLigne * hauteur, "C'est la taille des pixels, remplissage compris, sans les en-têtes."]);
  }
  return e;
}

function erreursDeDebut(f) {
  const { entete } = f;
  const dib = entete.image.dib;
  return [
    ...erreursDeChamp(f.premiers, 10, 14),
    [14, "14 est la fin de l'en-tête du fichier\u00a0; l'en-tête de l'image le suit. Le début des pixels est écrit aux octets 10 à 13."],
    [dib, `${dib} est la taille de l'en-tête de l'image (octets 14 à 17), et non le début des pixels.`],
    ...(entete.debut > 14 + dib ? [[14 + dib, "C'est la fin des deux en-têtes\u00a0; ce fichier met encore autre chose avant ses " +
      "pixels (une table des couleurs, des masques ou un écart). Lisez le début aux octets 10 à 13."]] : []),
    [54, "54 est le début le plus courant, mais ce fichier en déclare un autre, aux octets 10 à 13."],
  ];
}

// Where the program refuses the picture, it prints no size: nothing to ask
// of the run but that.
const ERREUR = "Le programme refusera ce fichier et écrira «\u00a0erreur\u00a0»\u00a0: cet exercice ne s'y applique pas. " +
  "Prenez une autre image, ou l'un des exemples.";
const VIDE = "Le programme écrira «\u00a0erreur\u00a0» et une copie vide\u00a0: cet exercice ne s'y applique pas. " +
  "Prenez une autre image, ou l'un des exemples.";
const pasUnAUn = (f) => (f.carte.rangs ? null : "Les pixels de cette image ne sont pas rangés ligne par ligne " +
  "(elle est compressée, ou son en-tête ne se lit pas)\u00a0: cet exercice ne s'y applique pas.");
const bits = (n) => `${n}\u00a0bit${n > 1 ? "s" : ""}`;
const pas24Bits = (f) => pasUnAUn(f) ?? (aspectDeLaCopie(f.entete.image) ? null : `Cette image a ${bits(f.entete.image.bits)} par ` +
  "pixel, et non 24\u00a0: ses octets ne sont pas des pixels bleu-vert-rouge, et cet exercice ne s'y applique pas.");

const taille = {
  numero: 1,
  titre: "La taille",
  question: "Quelle taille le programme va-t-il afficher\u00a0? Lisez-la dans «\u00a0Tous les octets\u00a0», aux octets 2 à 5 du fichier.",
  champs: [{ nom: "taille", sorte: "nombre", etiquette: "Taille du fichier =" }],
  horsSujet: (f) => (f.refuse ? ERREUR : null),
  juger: (r, f, o) => juger(r.taille, f.entete.taille, erreursDeTaille(f), "Relisez les octets 2 à 5 dans «\u00a0Tous les octets\u00a0».", o.indices),
  reponse: (f) => `${nombre(f.entete.taille)}\u00a0: les octets 2 à 5 se lisent du dernier au premier, et le programme ` +
    "affiche ce que l'en-tête déclare, quelle que soit la taille réelle du fichier.",
};

const debut = {
  numero: 2,
  titre: "Le début de l'image",
  question: "Quel début de l'image le programme va-t-il afficher\u00a0? Il est écrit aux octets 10 à 13 du fichier.",
  champs: [{ nom: "debut", sorte: "nombre", etiquette: "Debut de l'image =" }],
  horsSujet: (f) => (f.refuse ? ERREUR : null),
  juger: (r, f, o) => juger(r.debut, f.entete.debut, erreursDeDebut(f), "Relisez les octets 10 à 13 dans «\u00a0Tous les octets\u00a0».", o.indices),
  reponse: (f) => `${nombre(f.entete.debut)}\u00a0: les octets 10 à 13, lus du dernier au premier. Les pixels commencent là, ` +
    "après les deux en-têtes et ce qui les suit.",
};

const remplissage = {
  numero: 3,
  titre: "Le remplissage",
  question: "Combien d'octets de remplissage terminent chaque ligne de l'image\u00a0? La largeur est aux octets 18 à 21.",
  champs: [{ nom: "remplissage", sorte: "nombre", etiquette: "Octets de remplissage par ligne" }],
  horsSujet(f) {
    const non = pasUnAUn(f);
    if (non || f.entete.image.bits !== 32) return non;
    return "Un pixel de 32\u00a0bits fait 4\u00a0octets\u00a0: une ligne fait toujours un multiple de 4\u00a0octets, et n'a " +
      "jamais de remplissage. Cet exercice ne s'y applique pas.";
  },
  juger(r, f, o) {
    const { rangs, image } = f.carte;
    const e = [
      [0, `Chaque ligne est rangée sur un multiple de 4\u00a0octets. Une ligne de ${nombre(image.largeur)}\u00a0pixels fait ` +
        `${octets(rangs.pixels)} de pixels\u00a0: combien en faut-il pour arriver au multiple de 4 suivant\u00a0?`],
      [(4 - (image.largeur % 4)) % 4, `Vous avez compté en pixels. C'est le nombre d'octets d'une ligne, ` +
        `${octets(rangs.pixels)}, qui est arrondi à un multiple de 4, et non le nombre de pixels.`],
      [rangs.tailleLigne, "C'est la taille de toute la ligne, remplissage compris\u00a0: combien de ces octets ne sont pas des pixels\u00a0?"],
      [rangs.remplissage * rangs.nombre, "C'est le remplissage de toute l'image\u00a0: la question porte sur une ligne."],
    ];
    const n = lireEntier(r.remplissage).nombre;
    if (n >= 4 && n !== rangs.remplissage && !indiceDe(n, rangs.remplissage, e))
      e.push([n, "Le remplissage fait de 0 à 3\u00a0octets\u00a0: 4 de plus atteindraient déjà le multiple de 4 suivant."]);
    return juger(r.remplissage, rangs.remplissage, e, "Calculez les octets d'une ligne, puis le multiple de 4 qui suit.", o.indices);
  },
  reponse(f) {
    const { rangs, image } = f.carte;
    return `${octets(rangs.remplissage)}\u00a0: ${nombre(image.largeur)}\u00a0pixels de ${bits(image.bits)} font ` +
      `${octets(rangs.pixels)}, arrondis au multiple de 4 suivant, ${nombre(rangs.tailleLigne)}.`;
  },
};

// Where the declared size leaves no group a second byte, the program sets none.
const sansGroupe = (f) => (f.entete.debut + 1 < f.entete.taille ? null : `Le début de l'image (${nombre(f.entete.debut)}) ne laisse ` +
  `aucun deuxième octet de groupe avant la fin de la taille déclarée (${nombre(f.entete.taille)})\u00a0: le programme ne met ` +
  "aucun octet à 255, et cet exercice ne s'y applique pas.");

// The byte chosen in "Tous les octets": { octet, debut, fin }, or null.
const premierChange = {
  numero: 4,
  titre: "Le premier octet mis à 255",
  question: "Quel est le premier octet du fichier que le programme va mettre à 255\u00a0? Répondez en le choisissant dans " +
    "«\u00a0Tous les octets\u00a0» (un clic, ou les flèches dans la grille), puis appuyez sur «\u00a0Vérifier\u00a0».",
  champs: [{ nom: "octet", sorte: "octet", etiquette: "Octet choisi" }],
  horsSujet: (f) => (f.sansCopie ? VIDE : sansGroupe(f)),
  juger({ octet: choix }, f, o) {
    if (!choix) return invalide("Choisissez d'abord un octet dans «\u00a0Tous les octets\u00a0»\u00a0: cliquez dessus, ou allez-y " +
      "avec les flèches, puis revenez appuyer sur «\u00a0Vérifier\u00a0».");
    if (choix.fin - choix.debut > 1) return invalide(`Vous avez choisi les ${etendue(choix.debut, choix.fin)}\u00a0: choisissez-en un seul.`);
    const d = f.entete.debut;
    const attendu = d + 1;
    if (choix.octet === attendu) return juste(`C'est juste\u00a0: l'octet ${nombre(attendu)}, le deuxième du premier groupe.`);
    const e = [
      [d, "C'est le premier octet du premier groupe\u00a0: le programme le laisse tel quel (le bleu d'un pixel de 24\u00a0bits). " +
        "Il met à 255 le deuxième et le troisième de chaque groupe."],
      [d + 2, "Cet octet passe bien à 255, mais c'est le troisième du premier groupe\u00a0: le deuxième vient avant lui."],
      ...[10, 11, 12, 13].map((k) => [k, "C'est un octet du champ qui dit où commencent les pixels\u00a0: le programme lit ce " +
        "champ, puis commence ses groupes à l'octet qu'il désigne."]),
      ...[1, 2].map((k) => [k, "Les groupes ne partent pas du début du fichier, mais du début de l'image, écrit aux octets 10 à 13."]),
    ];
    const generique = choix.octet < d ? `L'octet ${nombre(choix.octet)} est avant le début de l'image (${nombre(d)})\u00a0: le ` +
      "programme n'y touche pas." : "Le programme met d'autres octets à 255 avant celui-ci.";
    return faux(indiceDe(choix.octet, attendu, e), generique, o.indices);
  },
  reponse: (f) => `L'octet ${nombre(f.entete.debut + 1)}\u00a0: les groupes de trois partent du début de l'image, ` +
    `l'octet ${nombre(f.entete.debut)}, et le programme met à 255 le deuxième et le troisième octet de chacun.`,
};

// A list of rows as typed: "1, 4, 7" or "1 4 et 7". { lignes } or { erreur }.
function lireLignes(texte) {
  const t = String(texte ?? "").trim();
  if (t === "") return { erreur: "Écrivez d'abord les numéros des lignes, séparés par des virgules (par exemple 0, 3, 6)." };
  const morceaux = t.split(/\s*(?:,|;|\bet\b|\s)\s*/).filter(Boolean);
  if (!morceaux.every((m) => /^\d+$/.test(m)))
    return { erreur: `«\u00a0${t}\u00a0» n'est pas une liste de numéros de ligne\u00a0: écrivez par exemple 0, 3, 6.` };
  return { lignes: morceaux.map(Number) };
}

const LIGNES_DEMANDEES = 3;
// "la ligne 2", "les lignes 1 et 4", or "les lignes 1, 4, 7…" where more follow.
function lesLignes(toutes) {
  const l = toutes.slice(0, LIGNES_DEMANDEES);
  if (l.length === 1) return `la ligne ${l[0]}`;
  if (toutes.length > LIGNES_DEMANDEES) return `les lignes ${l.join(", ")}…`;
  return `les lignes ${l.slice(0, -1).join(", ")} et ${l.at(-1)}`;
}
const aspect = {
  numero: 5,
  titre: "L'allure de la copie",
  question: "La copie sera-t-elle jaune, ou rayée\u00a0? Si elle est rayée, quelles lignes gardent leur bleu et deviennent " +
    "jaunes (les trois premières, s'il y en a plus), numérotées comme «\u00a0Les lignes\u00a0» les numérote, 0 en haut\u00a0?",
  champs: [
    { nom: "aspect", sorte: "choix", etiquette: "La copie sera", choix: [["jaune", "jaune"], ["rayee", "rayée"]] },
    { nom: "lignes", sorte: "texte", etiquette: "Si elle est rayée, les lignes qui gardent leur bleu" },
  ],
  horsSujet: (f) => (f.sansCopie ? VIDE : pas24Bits(f) ?? sansGroupe(f) ??
    (f.entete.taille >= f.carte.rangs.fin ? null : `La taille déclarée (${nombre(f.entete.taille)}) s'arrête avant la fin des pixels ` +
      `(${nombre(f.carte.rangs.fin)})\u00a0: le programme ne change qu'une partie des lignes, et cet exercice ne s'y applique pas.`)),
  juger(r, f, o) {
    const { rangs } = f.carte;
    const attendu = aspectDeLaCopie(f.entete.image);
    if (r.aspect !== "jaune" && r.aspect !== "rayee") return invalide("Choisissez d'abord «\u00a0jaune\u00a0» ou «\u00a0rayée\u00a0».");
    if (r.aspect !== attendu) {
      const indice = attendu === "rayee" ? `Le remplissage compte aussi\u00a0: une ligne fait ${octets(rangs.tailleLigne)}, ` +
        "qui ne sont pas un multiple de 3, et les groupes se décalent d'une ligne à la suivante." :
        rangs.nombre === 1 ? "L'image n'a qu'une ligne\u00a0: aucun décalage ne peut s'y voir." :
        `Une ligne fait ${octets(rangs.tailleLigne)}, remplissage compris, un multiple de 3\u00a0: chaque ligne commence ` +
        `au premier octet d'un groupe, et la copie reste jaune.${rangs.remplissage ? " Toute largeur avec remplissage ne " +
        "raye pas la copie." : ""}`;
      return faux(indice, "Regardez combien d'octets fait une ligne, remplissage compris.", o.indices);
    }
    if (attendu === "jaune") return juste("C'est juste\u00a0: la copie est jaune, chaque ligne commençant au premier octet d'un groupe.");
    return jugerLignes(r.lignes, f, o);
  },
  reponse(f) {
    if (aspectDeLaCopie(f.entete.image) === "jaune") return "Jaune\u00a0: chaque ligne fait un multiple de 3\u00a0octets, " +
      "remplissage compris (ou l'image n'a qu'une ligne), et commence donc au premier octet d'un groupe.";
    const lignes = lesLignes(lignesQuiGardentLeBleu(f.carte));
    return `Rayée, et ${lignes} ${lignes.startsWith("la ") ? "garde son" : "gardent leur"} bleu\u00a0: une ligne fait ` +
      `${octets(f.carte.rangs.tailleLigne)}, qui ne sont pas un multiple de 3, et une ligne sur trois seulement, à partir ` +
      "de la première que le fichier range, commence au premier octet d'un groupe.";
  },
};

const enOrdre = (liste) => [...new Set(liste)].sort((x, y) => x - y);
const pareilles = (a, b) => a.length === b.length && a.every((v, i) => v === b[i]);

function jugerLignes(texte, f, o) {
  const r = lireLignes(texte);
  if (r.erreur) return invalide(r.erreur);
  const toutes = lignesQuiGardentLeBleu(f.carte);
  const voulues = Math.min(LIGNES_DEMANDEES, toutes.length);
  const donnees = enOrdre(r.lignes);
  const premieres = toutes.slice(0, donnees.length);
  // The first three, or more of them from the top, in any order.
  if (donnees.length >= voulues && pareilles(donnees, premieres)) {
    return juste(`C'est juste\u00a0: la copie est rayée, et ${lesLignes(toutes)} ${toutes.length > 1 ? "gardent leur" : "garde son"} bleu.`);
  }
  const n = f.carte.rangs.nombre;
  // The same rows counted from the file's first row, as if it were the top, or from 1.
  const depuisLeBas = enOrdre(toutes.map((y) => n - 1 - y)).slice(0, donnees.length);
  let indice = null;
  if (f.carte.image.hauteur > 0 && pareilles(donnees, depuisLeBas)) {
    indice = `Le fichier range ses lignes de bas en haut\u00a0: sa première ligne, celle qui commence au premier octet ` +
      `d'un groupe, est la ligne ${n - 1}, en bas de l'image.`;
  } else if (pareilles(donnees.map((y) => y - 1), premieres)) {
    indice = "Les lignes se comptent à partir de 0, en haut de l'image.";
  } else if (pareilles(donnees, premieres)) {
    indice = `Donnez-en au moins ${voulues}, les premières de haut en bas.`;
  } else if (toutes.length === 1 && donnees.length > 1) {
    indice = "Une seule ligne de cette image garde son bleu.";
  }
  return faux(indice, "Une ligne sur trois garde son bleu\u00a0: trouvez la première, puis comptez de trois en trois.", o.indices);
}

// The stepped run's exercise: each part asks before the stage `etape` and
// is judged on what that stage left in the learner's own stepped run
// (`pas`: { etat, groupes }, as "Pas à pas" read them from the program's
// memory), or waits for it.
// `auPas`: whether "Pas à pas" can step the picture already (after its plain run).
const ATTENTE = (etape, auPas) => ({ juste: false, attente: true, texte: `Réponse notée. ${auPas ? "" : "Une fois que " +
  "le programme aura tourné sur l'image, «\u00a0Pas à pas\u00a0» pourra le refaire tourner une étape à la fois. "}Dans ` +
  `«\u00a0Pas à pas\u00a0», appelez ${etape} («\u00a0Étape suivante\u00a0»)\u00a0: la page vérifiera votre réponse sur ce ` +
  "qu'elle aura laissé." });

const etatApresChargement = {
  numero: 6, partie: "a", etape: "mettre_donnees_dans_tableau",
  titre: "L'état après mettre_donnees_dans_tableau",
  question: "Avant d'appeler mettre_donnees_dans_tableau dans «\u00a0Pas à pas\u00a0»\u00a0: que vaudront taillefichier et offset " +
    "une fois qu'elle aura tourné\u00a0?",
  champs: [{ nom: "taillefichier", sorte: "nombre", etiquette: "taillefichier" }, { nom: "offset", sorte: "nombre", etiquette: "offset" }],
  horsSujet: () => null,
  juger(r, f, o) {
    for (const nom of ["taillefichier", "offset"]) {
      const entier = lireEntier(r[nom]);
      if (entier.erreur) return invalide(`${nom}\u00a0: ${entier.erreur}`);
    }
    if (!o.fait) return ATTENTE(this.etape, o.auPas);
    const valeur = (nom) => valeurNommee(o.fait.etat, nom).nombre;
    // A file that it refuses leaves both at 0, whatever the header says.
    const refus = valeur(TAMPON.longueur) !== f.entete.taille || valeur(TAMPON.debut) !== f.entete.debut;
    const REFUS = "mettre_donnees_dans_tableau a refusé ce fichier («\u00a0erreur\u00a0» dans sa console)\u00a0: elle a remis " +
      "taillefichier et offset à 0.";
    const v1 = juger(r.taillefichier, valeur(TAMPON.longueur), refus ? [] : erreursDeTaille(f),
      refus ? REFUS : "Relisez les octets 2 à 5.", o.indices);
    const v2 = juger(r.offset, valeur(TAMPON.debut), refus ? [] : erreursDeDebut(f), refus ? REFUS : "Relisez les octets 10 à 13.",
      o.indices);
    if (v1.juste && v2.juste) {
      return juste(`C'est juste\u00a0: la mémoire du programme tient taillefichier = ${nombre(valeur(TAMPON.longueur))} ` +
        `et offset = ${nombre(valeur(TAMPON.debut))}.`);
    }
    return { juste: false, texte: [v1.juste ? null : `taillefichier\u00a0: ${v1.texte}`, v2.juste ? null : `offset\u00a0: ${v2.texte}`]
      .filter(Boolean).join(" ") };
  },
  reponse: (f, o) => (!o.fait ? "Appelez mettre_donnees_dans_tableau dans «\u00a0Pas à pas\u00a0»\u00a0: sa réponse est ce qu'elle laisse." :
    `taillefichier = ${nombre(valeurNommee(o.fait.etat, TAMPON.longueur).nombre)} et offset = ` +
    `${nombre(valeurNommee(o.fait.etat, TAMPON.debut).nombre)}\u00a0: les octets 2 à 5 et 10 à 13 de l'en-tête, que la fonction ` +
    "lit dans fileheader (0 pour les deux si elle refuse le fichier)."),
};

const octetApresColoration = {
  numero: 6, partie: "b", etape: "colorer_image",
  titre: "Un octet après colorer_image",
  question: "Avant d'appeler colorer_image\u00a0: que vaudra filecontent[offset + 1], en décimal, une fois qu'elle aura tourné\u00a0?",
  champs: [{ nom: "valeur", sorte: "nombre", etiquette: "filecontent[offset + 1]" }],
  horsSujet: (f) => (f.sansCopie ? "Le programme écrira «\u00a0erreur\u00a0»\u00a0: filecontent restera nul, et cette question " +
    "ne s'y applique pas." : null),
  juger(r, f, o) {
    const entier = lireEntier(r.valeur);
    if (entier.erreur) return invalide(entier.erreur);
    if (!o.fait) return ATTENTE(this.etape, o.auPas);
    const g = o.fait.groupes;
    if (!g || g.apres.length < 2) return invalide("colorer_image n'a laissé aucun octet à offset + 1 dans le tampon\u00a0: il n'y a rien à vérifier.");
    const e = [[g.avant[1], "C'est sa valeur avant colorer_image. Celle-ci met à 255 le deuxième et le troisième octet de " +
      "chaque groupe, et offset + 1 est le deuxième du premier groupe."], [g.apres[0], "C'est filecontent[offset], le premier " +
      "octet du groupe, que colorer_image laisse tel quel\u00a0; offset + 1 est le suivant."]];
    return juger(r.valeur, g.apres[1], e, "Quelle place offset + 1 a-t-il dans le premier groupe de trois\u00a0?", o.indices);
  },
  reponse: (f, o) => (!o.fait?.groupes ? "Appelez colorer_image dans «\u00a0Pas à pas\u00a0»\u00a0: sa réponse est ce qu'elle laisse." :
    `${o.fait.groupes.apres[1]}\u00a0: offset + 1 est le deuxième octet du premier groupe de trois, et colorer_image met ` +
    "le deuxième et le troisième de chaque groupe à 255."),
};

const POINTEURS = [
  ["nul", "nullptr, aucune adresse"],
  ["fermee", "l'adresse d'un flux déjà fermé, qu'il ne faut plus utiliser"],
  ["ouverte", "l'adresse d'un flux encore ouvert, que quitter pourra utiliser"],
];
const fluxApresEnregistrement = {
  numero: 6, partie: "c", etape: "enregistrer_image_filtree",
  titre: "blueBMPfile après enregistrer_image_filtree",
  question: "Avant d'appeler enregistrer_image_filtree\u00a0: une fois qu'elle aura tourné, que tiendra blueBMPfile\u00a0?",
  champs: [{ nom: "flux", sorte: "choix", etiquette: "blueBMPfile tiendra", choix: POINTEURS }],
  horsSujet: () => null,
  juger(r, f, o) {
    if (!POINTEURS.some(([v]) => v === r.flux)) return invalide("Choisissez d'abord l'une des trois réponses.");
    if (!o.fait) return ATTENTE(this.etape, o.auPas);
    const p = valeurNommee(o.fait.etat, "blueBMPfile").pointeur;
    const attendu = p === 0 ? "nul" : o.ferme ? "fermee" : "ouverte";
    if (r.flux === attendu) return juste(`C'est juste\u00a0: ${POINTEURS.find(([v]) => v === attendu)[1]}${p ? ` (${enAdresse(p)})` : ""}.`);
    const indices = {
      nul: `fclose ferme le flux mais ne touche pas à la variable\u00a0: elle garde son adresse, ${enAdresse(p)} dans l'état.`,
      ouverte: "enregistrer_image_filtree a appelé fclose(blueBMPfile)\u00a0: le flux est fermé, même si la variable garde son adresse.",
      fermee: "Le programme n'a pas pu ouvrir ballon_jaune.BMP\u00a0: fopen a rendu nullptr.",
    };
    return faux(indices[r.flux], "Regardez l'état de blueBMPfile dans «\u00a0Pas à pas\u00a0».", o.indices);
  },
  reponse(f, o) {
    if (!o.fait) return "Appelez enregistrer_image_filtree dans «\u00a0Pas à pas\u00a0»\u00a0: sa réponse est ce qu'elle laisse.";
    if (valeurNommee(o.fait.etat, "blueBMPfile").pointeur === 0) return "nullptr\u00a0: fopen n'a pas pu ouvrir ballon_jaune.BMP.";
    return "L'adresse d'un flux déjà fermé\u00a0: fclose ferme le flux sans changer la variable, qui garde son adresse. " +
      "L'utiliser encore serait une faute\u00a0: le flux n'existe plus.";
  },
};

// What a 24-bit pixel of pure colours becomes in a row that keeps its
// blue: the group's first byte, its blue, kept, the other two set to 255.
const COULEURS = [["blanc", [255, 255, 255]], ["jaune", [255, 255, 0]], ["cyan", [0, 255, 255]], ["magenta", [255, 0, 255]],
  ["rouge", [255, 0, 0]], ["vert", [0, 255, 0]], ["bleu", [0, 0, 255]], ["noir", [0, 0, 0]]]; // [nom, [r, v, b]]
const nomDeLaCouleur = ([r, v, b]) => COULEURS.find(([, c]) => c[0] === r && c[1] === v && c[2] === b)?.[0] ?? null;
// The pixel [r, v, b] once its bytes, stored blue, green, red, make a group.
const apresLeProgramme = ([, , b]) => [255, 255, b];
const PURS = { bleu: [0, 0, 255], rouge: [255, 0, 0] };

const couleurs = {
  numero: 7,
  titre: "Les couleurs",
  question: "Dans une ligne qui garde son bleu, que devient un pixel bleu pur (rouge 0, vert 0, bleu 255) ? Et un pixel " +
    "rouge pur (rouge 255, vert 0, bleu 0) ?",
  champs: ["bleu", "rouge"].map((c) => ({ nom: c, sorte: "choix", etiquette: `Un pixel ${c} pur devient`,
    choix: COULEURS.map(([nom]) => [nom, nom]) })),
  horsSujet: (f) => (f.sansCopie ? VIDE : pas24Bits(f)),
  juger(r, f, o) {
    if (!r.bleu || !r.rouge) return invalide("Choisissez d'abord une couleur pour chacun des deux pixels.");
    const attendu = (c) => nomDeLaCouleur(apresLeProgramme(PURS[c]));
    if (r.bleu === attendu("bleu") && r.rouge === attendu("rouge")) {
      return juste(`C'est juste\u00a0: le bleu pur devient ${attendu("bleu")}, et le rouge pur ${attendu("rouge")}.`);
    }
    // Stored red, green, blue instead, the program would keep the red.
    const rvb = ([rouge]) => [rouge, 255, 255];
    const ordre = r.bleu === nomDeLaCouleur(rvb(PURS.bleu)) || r.rouge === nomDeLaCouleur(rvb(PURS.rouge));
    const indice = ordre ? "Dans un BMP, un pixel de 24\u00a0bits est rangé bleu, vert, rouge, et non rouge, vert, bleu\u00a0: " +
      "le premier octet du groupe, que le programme garde, est le bleu." : "Le programme garde le premier octet du groupe, le bleu, " +
      "et met les deux autres, le vert et le rouge, à 255.";
    return faux(indice, "Écrivez les trois octets du pixel, bleu, vert, rouge, puis appliquez le programme.", o.indices);
  },
  reponse: () => "Le bleu pur devient blanc, et le rouge pur jaune\u00a0: le programme garde le bleu, premier octet du " +
    "groupe, et met le vert et le rouge à 255. Un pixel bleu garde ses 255 de bleu et prend les deux autres\u00a0: blanc.",
};

// Every exercise, in its order; the stepped run's parts share number 6.
export const EXERCICES = [taille, debut, remplissage, premierChange, aspect, etatApresChargement, octetApresColoration,
  fluxApresEnregistrement, couleurs];
export const NUMEROS = [...new Set(EXERCICES.map((e) => e.numero))];

// A link to one exercise, as a teacher hands it out: "#exercice=3", and
// "&indices=non" for no hints. { numero, indices } or null.
export function lireLien(hash) {
  const p = new URLSearchParams(String(hash ?? "").replace(/^#/, ""));
  const numero = Number(p.get("exercice"));
  if (!NUMEROS.includes(numero)) return null;
  return { numero, indices: p.get("indices") !== "non" };
}
