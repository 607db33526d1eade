// Assembles the page from its template: the style and the script go inline,
// the script being the program (its JavaScript with the wasm inside), then
// make_sample the same way, which draws the page's samples, and then the
// page's modules, bundled into one function by esbuild
// (web/wasm/wasm.cmake); the policy allows exactly these two, and a worker
// made from them, and nothing from elsewhere.
//
//   node web/assemble.mjs TEMPLATE PROGRAM_JS SAMPLE_JS BUNDLE_JS OUT_HTML INITIAL MAXIMUM
//
// INITIAL and MAXIMUM are the program's memory at first and at most, in
// bytes, each a whole number of MiB: the page states the limit in words, and
// gives both to its script, which makes the memory.
// The style sits beside the template, as page.css.
import { readFileSync, writeFileSync } from "node:fs";
import { createHash } from "node:crypto";
import { dirname, join } from "node:path";

const args = process.argv.slice(2);
if (args.length !== 7) {
  console.error("usage: node assemble.mjs TEMPLATE PROGRAM_JS SAMPLE_JS BUNDLE_JS OUT_HTML INITIAL MAXIMUM");
  process.exit(2);
}
const [template, programJs, sampleJs, bundleJs, out, initial, maximum] = args;
for (const size of [initial, maximum]) {
  if (!/^[1-9][0-9]*$/.test(size) || Number(size) % 2 ** 20 !== 0) {
    console.error(`assemble.mjs: a memory of ${size} bytes is not a whole number of MiB`);
    process.exit(2);
  }
}
const read = (path) => readFileSync(path, "utf8");
const style = read(join(dirname(template), "page.css"));
// The whole script is strict, the program's own part too: a module is, but
// a bundle of them is one classic script, and a directive anywhere but at
// its head would be none.
const script = ['"use strict";\n', ...[programJs, sampleJs, bundleJs].flatMap((js) => [read(js).trimEnd(), "\n"])].join("");

// An inline block ends at the first closing tag, wherever it stands; esbuild
// escapes "</script" in the strings it writes, but not "<!--".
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

const fields = { CSP: policy, MEMORY: `${maximum / 2 ** 20} Mio`, MEMORY_INITIAL: initial, MEMORY_MAXIMUM: maximum,
  STYLE: style, SCRIPT: script };
const page = read(template).replace(/@(CSP|MEMORY|MEMORY_INITIAL|MEMORY_MAXIMUM|STYLE|SCRIPT)@/g, (_, name) => fields[name]);
writeFileSync(out, page);
