// Assembles the page from its template: the style and the script go inline,
// the script being the program (its JavaScript with the wasm inside) and
// then the page's own scripts, in their order; the policy allows exactly
// these two, and a worker made from them, and nothing from elsewhere.
//
//   node web/assemble.mjs TEMPLATE PROGRAM_JS OUT_HTML MEMORY SCRIPT...
//
// The style sits beside the template, as page.css.
import { readFileSync, writeFileSync } from "node:fs";
import { createHash } from "node:crypto";
import { dirname, join } from "node:path";

const [template, programJs, out, memory, ...scripts] = process.argv.slice(2);
if (scripts.length === 0) {
  console.error("usage: node assemble.mjs TEMPLATE PROGRAM_JS OUT_HTML MEMORY SCRIPT...");
  process.exit(2);
}
const read = (path) => readFileSync(path, "utf8");
const style = read(join(dirname(template), "page.css"));
const script = [programJs, ...scripts].map((file) => read(file).trimEnd() + "\n").join("");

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
