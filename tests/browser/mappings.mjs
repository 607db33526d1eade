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

export function mappingsOf(pid) {
  try {
    const text = fs.readFileSync(`/proc/${pid}/maps`, "latin1");
    return text.length - text.replaceAll("\n", "").length;
  } catch {
    return null; // gone
  }
}

// The most mappings of any web process under `root`, every `every` ms, from
// now until stop(); the processes are found anew every second, as walking
// /proc takes time from the browser. { now, peak, seen, stop }: now() the
// count at this moment (null with no web process), seen() every pid found.
export function sampler(root, every) {
  let pids = webProcesses(root);
  const seen = new Set(pids);
  const now = () => pids.reduce((most, pid) => Math.max(most, mappingsOf(pid) ?? 0), pids.length ? 0 : null);
  let peak = now() ?? 0;
  let ticks = 0;
  const timer = setInterval(() => {
    if (++ticks % Math.max(1, Math.round(1000 / every)) === 0) {
      pids = webProcesses(root);
      for (const pid of pids) seen.add(pid);
    }
    peak = Math.max(peak, now() ?? 0);
  }, every);
  return {
    now: () => {
      pids = webProcesses(root);
      for (const pid of pids) seen.add(pid);
      const n = now();
      peak = Math.max(peak, n ?? 0);
      return n;
    },
    peak: () => peak,
    seen: () => [...seen],
    stop: () => clearInterval(timer),
  };
}
