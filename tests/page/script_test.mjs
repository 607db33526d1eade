// The page's one inline script as it is built, under Node: run as the
// classic script that it is, not as a module (which is strict whatever the
// page does), it must be strict from its first line, the program's own part
// too; its French must be written as it is, not as \u escapes; and it must
// be the one that the page's policy allows.
//
//   node tests/page/script_test.mjs PAGE_HTML
//
// One line per check, then "N passed, N failed"; exit status 1 on a failure.
import { createHash } from "node:crypto";
import fs from "node:fs";
import vm from "node:vm";
import { tally } from "./textes.mjs";

const [pageArg] = process.argv.slice(2);
if (!pageArg) {
  console.error("usage: node script_test.mjs PAGE_HTML");
  process.exit(2);
}
const html = fs.readFileSync(pageArg, "utf8");
const scripts = [...html.matchAll(/<script>([\s\S]*?)<\/script>/g)].map((m) => m[1]);
const { report, end } = tally();
report("the page has one inline script", scripts.length === 1 ? "" : `${scripts.length} scripts`);
const script = scripts[0] ?? "";

// Run with no document, as the worker runs it: it sets up the worker's
// handler, says that it listens, and waits for messages.
function run(extra) {
  const said = [];
  const context = vm.createContext({ AbortController, URL, atob, Blob, TextDecoder, WebAssembly, console, setTimeout, clearTimeout,
    performance, postMessage: (m) => said.push(m) });
  try {
    new vm.Script(`${script}\n${extra}`, { filename: "ballon_jaune.html" }).runInContext(context);
    return { context, said };
  } catch (e) {
    return { context, said, error: e };
  }
}

{
  const plain = run("");
  report("it runs as a classic script, as the worker runs it",
    plain.error ? `${plain.error.name}: ${plain.error.message}` : typeof plain.context.onmessage !== "function" ? "no onmessage" :
      JSON.stringify(plain.said) === '[{"type":"ecoute"}]' ? "" : `it said ${JSON.stringify(plain.said)}, not that it listens`);
  // Sloppy code would make a global of it.
  const undeclared = run("nomQueRienNeDeclare = 1;");
  report("an assignment to an undeclared name throws: the whole script is strict",
    undeclared.error?.name === "ReferenceError" && undeclared.error.message.includes("nomQueRienNeDeclare") ? "" :
      `it gave ${undeclared.error ? `${undeclared.error.name}: ${undeclared.error.message}` : "no error"}`);
  // A strict function's caller may not be read; Emscripten's code is strict
  // only where the directive heads the whole script.
  // Both programs' scripts: the program's, and make_sample's, which draws the samples.
  for (const factory of ["ballonJaune", "ballonEchantillon"]) {
    const glue = run(`${factory}.caller;`);
    report(`${factory}'s own script runs strict too`, glue.error?.name === "TypeError" && /caller/.test(glue.error.message) ? "" :
      `reading ${factory}.caller gave ${glue.error ? `${glue.error.name}: ${glue.error.message}` : "no error"}`);
  }
}

// "\u00a0" and "\u202f", the no-break spaces of French, and accented letters.
const escaped = script.match(/.{0,30}\\u(00a0|202f|00[c-f][0-9a-f]|2019|2026|201[cd]).{0,30}/i);
report("its French is written as it is, with no \\u escapes", escaped ? `escaped: ${escaped[0]}` : "");

const policy = /<meta http-equiv="Content-Security-Policy" content="([^"]*)">/.exec(html)?.[1] ?? "";
const hash = `'sha256-${createHash("sha256").update(script, "utf8").digest("base64")}'`;
report("the policy's hash is that of the whole script", policy.includes(`script-src ${hash} `) ? "" : `policy: ${policy.slice(0, 120)}`);
end();
