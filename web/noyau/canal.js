// The one path from a feature to another, or to the page: a feature says
// what it shows on a subject, and whoever follows that subject hears it.
// Each subject keeps its last word, for one that asks later (an exercise
// checks the byte chosen when the learner presses "Vérifier").

// The subjects, and what each carries.
export const SUJETS = {
  fichier: "fichier", // a File to run the program on, as if chosen (a sample)
  voirOctets: "voir-octets", // [debut, fin) of the file, to select in "Tous les octets"
  octetsChoisis: "octets-choisis", // [debut, fin) selected there, or null once cleared
  pasFait: "pas-fait", // what a stage of "Pas à pas" left ({ numero, nom, etat, groupes }), or null for a new run
};

const suivis = new Map(); // subject: Set of functions
const derniers = new Map(); // subject: its last word

// Says `valeur` on `sujet` to all who follow it, and keeps it.
export function publier(sujet, valeur) {
  derniers.set(sujet, valeur);
  for (const f of [...(suivis.get(sujet) ?? [])]) f(valeur);
}

// f(valeur) at each word on `sujet`; gives the function that stops it.
export function suivre(sujet, f) {
  if (!suivis.has(sujet)) suivis.set(sujet, new Set());
  suivis.get(sujet).add(f);
  return () => suivis.get(sujet).delete(f);
}

// The last word said on `sujet`, or undefined.
export const dernier = (sujet) => derniers.get(sujet);
