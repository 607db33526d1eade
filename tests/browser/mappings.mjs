// WebKitGTK's web processes and their memory mappings, as Linux counts them
// against vm.max_map_count: the lines of /proc/PID/maps. The browser test
// and bench/stress_webkit.mjs watch them (docs/performance.md).
import fs from "node:fs";

// The processes under `root`, itself included: [{ pid, name }]. The web
// processes that WebKit sandboxes may leave the engine's process group, but
// not its tree.
export function family(root) {
  const all = new Map();
  for (const p of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(p)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${p}/stat`, "latin1");
      const close = stat.lastIndexOf(")");
      all.set(Number(p), { name: stat.slice(stat.indexOf("(") + 1, close), ppid: Number(stat.slice(close + 2).split(" ")[1]) });
    } catch {
      // gone meanwhile
    }
  }
  return [...all.keys()].filter((pid) => {
    let up = pid;
    while (up > 1 && up !== root) up = all.get(up)?.ppid ?? 0;
    return up === root;
  }).map((pid) => ({ pid, name: all.get(pid).name }));
}

// The kernel cuts a process's name to 15 characters: "WebKitWebProces".
export const webProcesses = (root) => family(root).filter((p) => p.name.startsWith("WebKitWebProc")).map((p) => p.pid);

// The count of process `pid`, or null where it has gone; any other failure
// to read it is thrown, as a count that cannot be read is no count of 0.
export function mappingsOf(pid) {
  try {
    const text = fs.readFileSync(`/proc/${pid}/maps`, "latin1");
    return text.length - text.replaceAll("\n", "").length;
  } catch (e) {
    if (e.code === "ENOENT" || e.code === "ESRCH") return null;
    throw e;
  }
}

// The most mappings of any web process under `root`, every `every` ms, from
// now until stop(); the processes are found anew every second, as walking
// /proc takes time from the browser. { now, peak, seen, failure, stop }:
// now() the count at this moment, found anew (null with no web process),
// seen() every pid found, failure() why a count could not be read, if so.
export function sampler(root, every) {
  let pids = webProcesses(root);
  const seen = new Set(pids);
  let failure = null;
  const count = () => {
    try {
      const counts = pids.map(mappingsOf).filter((n) => n !== null);
      return counts.length ? Math.max(...counts) : null;
    } catch (e) {
      failure ??= `the mappings of a web process could not be read: ${e.message}`;
      return null;
    }
  };
  const find = () => {
    pids = webProcesses(root);
    for (const pid of pids) seen.add(pid);
  };
  let peak = count() ?? 0;
  let ticks = 0;
  const timer = setInterval(() => {
    if (++ticks % Math.max(1, Math.round(1000 / every)) === 0) find();
    peak = Math.max(peak, count() ?? 0);
  }, every);
  return {
    now() {
      find();
      const n = count();
      peak = Math.max(peak, n ?? 0);
      return n;
    },
    peak: () => peak,
    seen: () => [...seen],
    failure: () => failure,
    stop: () => clearInterval(timer),
  };
}
