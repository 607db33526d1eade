// The program's copy offered for download, after a plain run and after a
// stepped one.
import { nombre } from "./nombres.js";
import { element } from "./rendu.js";

// The link to the copy in `lien`, at `adresse`, its blob: URL, and whether
// the browser kept it. A browser may refuse to keep a large copy (Debian's
// Chromium refused one of 505 MiB on a 24 GiB machine). A refused one fails
// its first read at once, a kept one is read once the browser holds it all:
// the link is offered meanwhile, and taken back if the copy was refused.
export async function offrir(copie, lien, adresse, signal) {
  if (copie.size === 0) {
    lien.textContent = "Le programme a écrit une copie vide (0\u00a0octet)\u00a0: il n'y a rien à télécharger.";
    return true;
  }
  const taille = nombre(copie.size);
  lien.replaceChildren(element("a", { href: adresse, download: "ballon_jaune.BMP" },
    `Télécharger ballon_jaune.BMP (${taille}\u00a0octets)`));
  try {
    await copie.slice(copie.size - 1).arrayBuffer();
    return true;
  } catch {
    if (!signal.aborted) lien.textContent = `Le navigateur n'a pas pu garder la copie (${taille}\u00a0octets)\u00a0: elle ne peut pas être téléchargée.`;
    return false;
  }
}
