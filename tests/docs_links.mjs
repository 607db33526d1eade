// Checks the documents. Every relative link and picture in README.md,
// LISEZMOI.md, docs/ and fuzz/README.md must lead to a file of the
// repository, and to one of its headings where it names one. LISEZMOI.md must
// keep in step with README.md: the same commands and console text, the same
// pictures, the same downloads and the same links into docs/; and the French
// teachers' guide with the English one, in its code and its downloads. The
// French ones must keep French typography.
//
//   node tests/docs_links.mjs SOURCE_DIR
//
// One line per failure, then a summary; exit status 1 on any failure.
import fs from "node:fs";
import path from "node:path";

const root = path.resolve(process.argv[2] ?? ".");
const documents = ["README.md", "LISEZMOI.md", "fuzz/README.md",
  ...fs.readdirSync(path.join(root, "docs")).filter((f) => f.endsWith(".md")).map((f) => `docs/${f}`)];

// The text outside code: fenced blocks and inline code hold no links.
function parse(file) {
  const text = fs.readFileSync(path.join(root, file), "utf8");
  const blocks = [];
  const prose = text.replace(/^```[^\n]*\n([\s\S]*?)^```$/gm, (_, body) => {
    blocks.push(body);
    return "";
  });
  const links = [];
  for (const line of prose.replace(/`[^`\n]*`/g, "").split("\n"))
    for (const m of line.matchAll(/(!?)\[[^\]]*\]\(([^)\s]+)\)/g)) links.push({ picture: m[1] === "!", target: m[2] });
  const headings = prose.split("\n").filter((l) => /^#{1,6} /.test(l)).map((l) => l.replace(/^#+ /, ""));
  return { text, blocks, links, headings };
}

// A heading's anchor as GitHub makes it: lower case, no punctuation, a dash
// for each space, and -1, -2, ... after a repeat.
function anchors(headings) {
  const seen = new Map();
  return new Set(headings.map((h) => {
    const slug = h.replace(/`/g, "").toLowerCase().replace(/[^\p{L}\p{M}\p{N}\p{Pc} -]/gu, "").replace(/ /g, "-");
    const n = seen.get(slug) ?? 0;
    seen.set(slug, n + 1);
    return n ? `${slug}-${n}` : slug;
  }));
}

const failures = [];
const parsed = new Map(documents.map((d) => [d, parse(d)]));
let checked = 0;
for (const [doc, { links, headings }] of parsed) {
  for (const { target } of links) {
    if (/^[a-z][a-z0-9+.-]*:/i.test(target)) continue; // https:, mailto: ...
    checked++;
    const [file, anchor] = target.split("#");
    const resolved = file ? path.normalize(path.join(path.dirname(doc), decodeURIComponent(file))) : doc;
    if (resolved.startsWith("..") || !fs.existsSync(path.join(root, resolved))) {
      failures.push(`${doc}: ${target} leads to no file of the repository`);
      continue;
    }
    if (anchor === undefined) continue;
    const own = parsed.get(resolved) ?? (resolved.endsWith(".md") ? parse(resolved) : null);
    if (!own || !anchors(own.headings).has(anchor)) failures.push(`${doc}: ${target} names no heading of ${resolved}`);
  }
}

// What a document and its translation must share, whatever the language:
// the front doors all of it, the teachers' guides their code and downloads.
const downloads = (d) => [...new Set(d.text.match(/ballon[-_]jaune[-_]\d[^`\s|)]*\.(?:deb|tar\.gz|zip|html|txt)/g))].sort();
const shared = {
  "the code blocks": (d) => d.blocks,
  "the downloads": downloads,
  "the pictures": (d) => d.links.filter((l) => l.picture).map((l) => l.target),
  "the links into docs/": (d) => [...new Set(d.links.map((l) => l.target).filter((t) => t.startsWith("docs/") && t.endsWith(".md")))].sort(),
};
const translations = [["README.md", "LISEZMOI.md", 4], ["docs/teachers.md", "docs/enseignants.md", 2]];
for (const [english, french, kept] of translations) {
  for (const [what, get] of Object.entries(shared).slice(0, kept)) {
    const [en, fr] = [get(parsed.get(english)), get(parsed.get(french))];
    const at = [...Array(Math.max(en.length, fr.length)).keys()].find((k) => en[k] !== fr[k]);
    if (at !== undefined)
      failures.push(`${french} is out of step with ${english} in ${what}: ${JSON.stringify(fr[at])} where ${english} has ${JSON.stringify(en[at])}`);
  }
}

// French typography in the French documents' text, code and comments aside:
// a no-break space before : ; ! ? » and after «.
for (const doc of ["LISEZMOI.md", "docs/lecon.md", "docs/enseignants.md"]) {
  const prose = parsed.get(doc).text.replace(/^```[^\n]*\n[\s\S]*?^```$/gm, "").replace(/`[^`\n]*`|<!--.*?-->/g, "");
  const plain = prose.match(/.{0,20}(?:[ \n](?:[:;?»]|!(?!\[))|«[ \n]).{0,20}/)?.[0]; // "![" starts a picture
  if (plain) failures.push(`${doc}: a plain space where French wants a no-break one: ${JSON.stringify(plain)}`);
  const none = prose.match(/.{0,20}(?:[^\s\u00a0\u202f!][:;?»]|[^\s\u00a0\u202f]!(?!\[)|«[^\s\u00a0]).{0,20}/)?.[0];
  if (none) failures.push(`${doc}: no space where French wants a no-break one: ${JSON.stringify(none)}`);
}

for (const f of failures) console.log(`FAIL ${f}`);
console.log(`${checked} links in ${documents.length} documents, ${failures.length} failures`);
process.exit(failures.length ? 1 : 0);
