// The program's state as its memory holds it, for "Pas à pas": each variable
// read where wasm/pas_a_pas.cpp says that it lies, over as many bytes as it
// says, as its type in main.cpp says (lireMainCpp). Nothing is worked out.
import { TAMPON, valeurNommee } from "../noyau/main_cpp.js";

// How many bytes of the buffer the state shows, at most.
export const PREMIERS = 16;

// wasm/pas_a_pas.cpp's table of the state at `adresse`, `nombre` entries of
// { nom (a C string), adresse, taille }, each a 32-bit word.
export function lireTable(tas, adresse, nombre) {
  const mot = (k) => new DataView(tas.buffer, tas.byteOffset).getUint32(k, true);
  const chaine = (debut) => String.fromCharCode(...tas.subarray(debut, tas.indexOf(0, debut)));
  return Array.from({ length: nombre }, (_, i) => {
    const k = adresse + 12 * i;
    return { nom: chaine(mot(k)), adresse: mot(k + 4), taille: mot(k + 8) };
  });
}

// Each variable of `table` with its type and line in main.cpp (`variables`,
// from lireMainCpp) and its value, in the table's order. A value is one of:
//   { pointeur }          an address, 0 for nullptr
//   { texte }             a char array, up to its first zero byte
//   { octets }            an unsigned char array, its bytes
//   { nombre }            an integer
// The buffer's pointer holds `premiers` too: its first bytes, PREMIERS at
// most and never past its length, or null where it is null or, by a name in
// `liberes`, released.
export function lireEtat(tas, table, variables, liberes = []) {
  const etat = table.map(({ nom, adresse, taille }) => {
    const declaree = variables.find((v) => v.nom === nom);
    if (!declaree) throw new Error(`main.cpp declares no ${nom}`);
    return { nom, type: declaree.type, ligne: declaree.ligne, adresse, taille,
      valeur: valeurDe(declaree.type, tas.subarray(adresse, adresse + taille)) };
  });
  const tampon = etat.find((v) => v.nom === TAMPON.pointeur);
  const longueur = valeurNommee(etat, TAMPON.longueur)?.nombre ?? 0;
  if (tampon) {
    const debut = tampon.valeur.pointeur;
    const lisible = debut !== 0 && !liberes.includes(tampon.nom);
    tampon.valeur.premiers = lisible ? tas.slice(debut, debut + Math.max(0, Math.min(PREMIERS, longueur))) : null;
  }
  return etat;
}

// A variable's value from its bytes, as its type says.
function valeurDe(type, brut) {
  const vue = new DataView(brut.buffer, brut.byteOffset, brut.byteLength);
  if (type.endsWith("*")) return { pointeur: vue.getUint32(0, true) };
  if (/^char\[\d+\]$/.test(type)) {
    const fin = brut.indexOf(0);
    return { texte: String.fromCharCode(...brut.subarray(0, fin < 0 ? brut.length : fin)) };
  }
  if (/^unsigned char\[\d+\]$/.test(type)) return { octets: brut.slice() };
  const entier = /^(?:std::)?(u?)int(8|16|32|64)_t$/.exec(type);
  if (entier) {
    // As many bytes as the variable takes, whatever its type claims.
    let n = 0n;
    for (let i = brut.length - 1; i >= 0; i--) n = (n << 8n) | BigInt(brut[i]);
    const signe = entier[1] === "" && brut.length > 0 && brut[brut.length - 1] >= 0x80;
    return { nombre: Number(signe ? n - (1n << BigInt(8 * brut.length)) : n) };
  }
  throw new Error(`no way to read a ${type}`);
}
