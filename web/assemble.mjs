// Assembles the page from its template: the style and the script go inline,
// the script being the program (its JavaScript with the wasm inside) and
// then the page's own scripts, in their order; the policy allows exactly
// these two, and a worker made from them, and nothing from elsewhere.
//
//   node web/assemble.mjs [--texte NAME=FILE]... TEMPLATE PROGRAM_JS OUT_HTML MEMORY SCRIPT...
//
// The style sits beside the template, as page.css. Each --texte puts the text
// of FILE into the script as the string constant NAME, ahead of the page's
// scripts: what the page shows of main.cpp is taken from it at build time.
import { readFileSync, writeFileSync } from "node:fs";
import { createHash } from "node:crypto";
import { dirname, join } from "node:path";

const args = process.argv.slice(2);
const texts = [];
while (args[0] === "--texte") texts.push(args.splice(0, 2)[1].split(/=(.*)/s));
const [template, programJs, out, memory, ...scripts] = args;
if (scripts.length === 0 || texts.some(([name, file]) => !/^[A-Z_]+$/.test(name) || !file)) {
  console.error("usage: node assemble.mjs [--texte NAME=FILE]... TEMPLATE PROGRAM_JS OUT_HTML MEMORY SCRIPT...");
  process.exit(2);
}
const read = (path) => readFileSync(path, "utf8");
const style = read(join(dirname(template), "page.css"));
// A "<" written as an escape can close no tag.
const constant = ([name, file]) => `const ${name} = ${JSON.stringify(read(file)).replace(/</g, "\\u003c")};\n`;
const script = [read(programJs).trimEnd() + "\n", ...texts.map(constant), ...scripts.map((file) => read(file).trimEnd() + "\n")].join("");

// An inline block ends at the first closing tag, wherever it stands.
for (const [text, tag] of [[style, "</style"], [script, "</script"], [script, "<!--"]]) {
  if (text.toLowerCase().includes(tag)) {
    console.error(`assemble.mjs: the inline text holds "${tag}", which would cut it short`);
    process.exit(1);
  }
}

const hash = (text) => `'sha256-${createHash("sha256").update(text, "utf8").digest("base64")}'`;
const policy = [
  "default-src 'none'",
  `script-src ${hash(script)} 'wasm-unsafe-eval'`,
  `style-src ${hash(style)}`,
  "img-src blob:",
  "worker-src blob:", // the program's worker, made from this same script
  "connect-src blob:",
  "base-uri 'none'",
  "form-action 'none'",
].join("; ");

const fields = { CSP: policy, MEMORY: memory, STYLE: style, SCRIPT: script };
const page = read(template).replace(/@(CSP|MEMORY|STYLE|SCRIPT)@/g, (_, name) => fields[name]);
writeFileSync(out, page);
