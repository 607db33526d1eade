// What the Node tests of the page's words share: a text held against the
// one written down for it, and French typography.
import fs from "node:fs";
import path from "node:path";

// The first line where the text differs from the one expected in `file`, or "".
export function differs(got, file) {
  if (!fs.existsSync(file)) return `no ${path.relative(process.cwd(), file)}; the section reads:\n${got}`;
  const [a, b] = [got.split("\n"), fs.readFileSync(file, "utf8").split("\n")];
  const k = a.findIndex((line, i) => line !== b[i]);
  if (k < 0 && a.length === b.length) return "";
  const at = k < 0 ? a.length : k;
  return `line ${at + 1} of ${path.basename(file)} differs:\n  got  ${JSON.stringify(a[at] ?? "(nothing)")}\n  want ${JSON.stringify(b[at] ?? "(nothing)")}`;
}

// French typography: a no-break space before : ; ! ? » and after «, never a
// plain one. Gives the first place that breaks it.
export const typography = (text) => text.match(/.{0,20}( [:;!?»]|« ).{0,20}/)?.[0];
