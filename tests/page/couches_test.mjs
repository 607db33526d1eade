// The layers of the page's modules, from their imports: the core
// (web/noyau) imports only the core; the run (web/execution), which carries
// runs and their messages for every feature, the core and itself; a feature
// (one folder each, its worker's functions among its modules) the core, the
// run and itself, never another feature; the entry (web/page) anything. No
// module imports in a cycle, every import names a module that is there, and
// none is dynamic. One module alone sends and hears the workers' messages,
// and one alone takes main.cpp's text.
//
//   node tests/page/couches_test.mjs [WEB_DIR]
//
// One line per rule broken, then "N passed, N failed"; exit status 1 on a
// failure.
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { tally } from "./textes.mjs";

const web = path.resolve(process.argv[2] ?? path.join(path.dirname(fileURLToPath(import.meta.url)), "../../web"));
const CORE = "noyau";
const RUN = "execution";
const ENTRY = "page";
// The program's build, which no module imports: its Emscripten library and
// its C++.
const BUILD = "wasm";
// Outside web/, one module takes main.cpp's text, as the bundler reads it.
const OUTSIDE = new Map([["../main.cpp", "noyau/texte_main.js"]]);
// The one module that sends the workers' messages and hears them.
const MESSAGES = "execution/messages.js";

// Every module, by its path from web/, with the paths that it imports.
function modules() {
  const found = new Map();
  const walk = (dir) => {
    for (const entry of fs.readdirSync(path.join(web, dir), { withFileTypes: true })) {
      const rel = path.posix.join(dir, entry.name);
      if (entry.isDirectory() && rel !== BUILD && entry.name !== "node_modules") walk(rel);
      else if (entry.isFile() && rel.endsWith(".js") && dir !== "") found.set(rel, imports(rel));
    }
  };
  walk("");
  return found;
}

// A module's text, comments aside.
const code = (file) => fs.readFileSync(path.join(web, file), "utf8").replace(/\/\*[\s\S]*?\*\/|\/\/[^\n]*/g, "");

// What a module imports: each `import … from "x"`, `import "x"` and
// `export … from "x"`, comments aside, resolved from web/; a dynamic import
// or a require is named as such.
function imports(file) {
  const text = code(file);
  const found = [];
  for (const m of text.matchAll(/^\s*(?:import|export)\b[^;]*?\bfrom\s*["']([^"']+)["']|^\s*import\s*["']([^"']+)["']/gm))
    found.push(path.posix.normalize(path.posix.join(path.posix.dirname(file), m[1] ?? m[2])));
  for (const m of text.matchAll(/\b(import|require)\s*\(/g)) found.push(`(a ${m[1] === "import" ? "dynamic import" : "require"})`);
  return found;
}

const layer = (file) => (file.startsWith("../") ? "outside" : file.split("/")[0]);
const isFeature = (l) => ![CORE, RUN, ENTRY, BUILD, "outside"].includes(l);

// Why `from` may not import `to`, or "".
function forbidden(from, to) {
  const [a, b] = [layer(from), layer(to)];
  if (to.startsWith("(")) return `${from} uses ${to.slice(3, -1)}`;
  if (b === "outside") {
    if (!OUTSIDE.has(to)) return `${from} imports ${to}, outside the page's modules`;
    return OUTSIDE.get(to) === from ? "" : `${from} imports ${to}, which ${OUTSIDE.get(to)} alone takes`;
  }
  if (b === BUILD) return `${from} imports ${to}, from the program's build`;
  if (a === b || a === ENTRY) return "";
  if (a === CORE) return `the core's ${from} imports ${to}`;
  if (a === RUN && b !== CORE) return `the run's ${from} imports ${to}`;
  if (isFeature(a) && isFeature(b)) return `the feature ${a}'s ${from} imports ${to}, of the feature ${b}`;
  if (isFeature(a) && b === ENTRY) return `the feature ${a}'s ${from} imports the entry's ${to}`;
  return "";
}

// A cycle through the imports, as the modules on it, or null.
function cycle(graph) {
  const state = new Map(); // module: "open" while its imports are walked, then "done"
  const stack = [];
  const visit = (m) => {
    if (state.get(m) === "done") return null;
    if (state.get(m) === "open") return [...stack.slice(stack.indexOf(m)), m];
    state.set(m, "open");
    stack.push(m);
    for (const to of graph.get(m) ?? []) {
      const found = graph.has(to) ? visit(to) : null;
      if (found) return found;
    }
    stack.pop();
    state.set(m, "done");
    return null;
  };
  for (const m of graph.keys()) {
    const found = visit(m);
    if (found) return found;
  }
  return null;
}

const { report, end } = tally();
const graph = modules();
const broken = [];
const missing = [];
for (const [from, tos] of graph) {
  for (const to of tos) {
    const why = forbidden(from, to);
    if (why) broken.push(why);
    else if (!to.startsWith("(") && !to.startsWith("../") && !graph.has(to)) missing.push(`${from} imports ${to}, which is not there`);
  }
}
report("each module imports only what its layer may", broken.join("; "));
report("every import names a module that is there", missing.join("; "));
report("only the module of messages sends or hears the workers' messages", [...graph.keys()]
  .filter((m) => m !== MESSAGES && /\bpostMessage\b|\bonmessage\b|addEventListener\(\s*["']message["']/.test(code(m)))
  .map((m) => `${m} sends or hears messages`).join("; "));
const found = cycle(graph);
report("no cycle of imports", found ? found.join(" → ") : "");
report("the entry is there, and every layer has modules",
  [CORE, RUN, ENTRY].filter((l) => ![...graph.keys()].some((m) => layer(m) === l)).map((l) => `no module in web/${l}`).join("; "));
end();
