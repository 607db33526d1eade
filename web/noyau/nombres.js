// Numbers as the page writes them, in every engine alike: French groups of
// three digits, byte counts, ranges of bytes, and hexadecimal.

// Groups of three digits apart by a narrow no-break space.
export const nombre = (n) => String(n).replace(/\B(?=(\d{3})+$)/g, "\u202f");
export const octets = (n) => `${nombre(n)}\u00a0octet${n > 1 ? "s" : ""}`;

// Bytes as a hex editor shows them: "0A 1F".
export const hexa = (liste) => [...liste].map((b) => b.toString(16).toUpperCase().padStart(2, "0")).join(" ");
// One value, at least `chiffres` hex digits: "0x0A".
export const hexa0x = (n, chiffres = 2) => `0x${n.toString(16).toUpperCase().padStart(chiffres, "0")}`;
// An address in the program's memory, as a debugger shows it: "0x1a2b0".
export const enAdresse = (n) => `0x${n.toString(16)}`;

// The bytes [debut, fin), in the tables: "2–5".
export const plage = (debut, fin) => `${debut}–${fin - 1}`;
// The same in words: "octet 2" or "octets 2–5".
export const etendue = (debut, fin) => (fin - debut === 1 ? `octet ${nombre(debut)}` : `octets ${nombre(debut)}–${nombre(fin - 1)}`);
