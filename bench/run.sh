#!/usr/bin/env bash
# Times ballon_jaune on a 256 MiB 24-bit picture, as built here, as the
# amd64 .deb ships it and as the static x86-64 tarball ships it, against
# plain copies and the tools a user would pick instead, after checking that
# they all produce the same pixels, and prints a Markdown table, which it also
# writes into docs/performance.md. Also counts the program's user-space
# instructions per byte with callgrind.
#
#   bash bench/run.sh [ROUNDS]
#
# Each round runs every command in turn through hyperfine (one warm-up, three
# timed runs), so the commands alternate over the rounds.
set -euo pipefail
rounds=${1:-5}
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/bench
work=$build/run

# Debian's python3, which python3-pil serves; another one may come first on PATH.
py=/usr/bin/python3
need=()
command -v hyperfine >/dev/null || need+=(hyperfine)
[ -x /usr/bin/convert ] || need+=(imagemagick)
command -v gm >/dev/null || need+=(graphicsmagick)
"$py" -c "import PIL" 2>/dev/null || need+=(python3-pil)
[ -x /usr/bin/time ] || need+=(time)
command -v valgrind >/dev/null || need+=(valgrind)
command -v dpkg-buildflags >/dev/null || need+=(dpkg-dev) # for the .deb
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
if [ ${#need[@]} -gt 0 ]; then
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${need[@]}"
fi

# The default Release build, for any x86-64: no -march=native.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBALLON_TESTS=OFF >/dev/null
cmake --build "$build" --target ballon_jaune make_sample >/dev/null
cc -O2 -o "$build/thp" "$root/bench/thp.c"
prog=$build/ballon_jaune
# And the program as the amd64 .deb and the x86-64 tarball ship it, built
# with Debian's hardening flags, and the page: those builds of the release
# alone. The page runs in Chromium, Firefox and WebKitGTK, driven as the
# browser test drives them.
(cd "$root" && cmake --preset release >/dev/null &&
    cmake --build --preset release --target amd64 linux-x86_64 web >/dev/null)
page=$root/build/release-build/web/ballon_jaune.html
mkdir -p "$build/browser"
cp "$root/tests/browser/package.json" "$root/tests/browser/package-lock.json" "$build/browser/"
npm ci --prefix "$build/browser" --ignore-scripts --no-audit --no-fund >/dev/null
rm -rf "$build/deb"
dpkg-deb -x "$root"/build/release-build/amd64/ballon-jaune_*_amd64.deb "$build/deb"
packaged=$build/deb/usr/bin/ballon_jaune
static=$root/build/release-build/linux-x86_64/pack/ballon_jaune

rm -rf "$work"
mkdir -p "$work/big" "$work/c16" "$work/c66"
: >"$work/page.txt"
# 8192 * 3 bytes a row, no padding: 54 + 24576 * 10922 bytes, just under 256 MiB.
"$build/make_sample" "$work/big/ballon.BMP" 8192 10922
"$build/make_sample" "$work/c16/ballon.BMP" 2048 2730 # 16 MiB
"$build/make_sample" "$work/c66/ballon.BMP" 4 1       # 66 bytes
size=$(stat -c %s "$work/big/ballon.BMP")

cat >"$work/big/pillow.py" <<'PY'
from PIL import Image
im = Image.open("ballon.BMP")
full = Image.new("L", im.size, 255)
Image.merge("RGB", (full, full, im.getchannel("B"))).save("out_pil.bmp")
PY

# The last command is no peer: it is the program on a machine whose huge
# pages are set to "never", where its buffer falls back to 4 KiB pages.
# The whole-file dd pays what a fresh 256 MiB buffer costs in 4 KiB page
# faults, as a browser's buffers do.
names=(ballon_jaune "ballon_jaune from the .deb" "ballon_jaune, static" "dd copy" "dd, one whole-file buffer"
    ImageMagick GraphicsMagick Pillow "ballon_jaune, huge pages off")
cmds=(
    "$prog </dev/null >/dev/null"
    "$packaged </dev/null >/dev/null"
    "$static </dev/null >/dev/null"
    "dd if=ballon.BMP of=copy bs=1M status=none"
    "dd if=ballon.BMP of=copy bs=512M count=1 iflag=fullblock status=none"
    "convert ballon.BMP -channel RG -evaluate set 100% +channel BMP3:out_im.bmp"
    "gm convert ballon.BMP -operator red assign 100% -operator green assign 100% BMP3:out_gm.bmp"
    "$py pillow.py"
    "$build/thp off $prog </dev/null >/dev/null"
)

cd "$work/big"
echo "checking that every peer gives the same pixels as ballon_jaune ..." >&2
"$packaged" </dev/null >/dev/null
mv ballon_jaune.BMP from_deb.BMP
for c in "${cmds[@]}"; do sh -c "$c"; done
cmp from_deb.BMP ballon_jaune.BMP || { echo "the .deb's program gives other bytes" >&2; exit 1; }
"$static" </dev/null >/dev/null
cmp from_deb.BMP ballon_jaune.BMP || { echo "the static program gives other bytes" >&2; exit 1; }
"$py" - <<'PY'
from PIL import Image
import hashlib, sys
def pixels(name):
    return hashlib.sha256(Image.open(name).convert("RGB").tobytes()).hexdigest()
want = pixels("ballon_jaune.BMP")
bad = [n for n in ("out_im.bmp", "out_gm.bmp", "out_pil.bmp") if pixels(n) != want]
if bad:
    sys.exit("different pixels from ballon_jaune: " + " ".join(bad))
PY

echo "peak memory ..." >&2
peaks=()
for c in "${cmds[@]}"; do
    peaks+=("$(/usr/bin/time -f %M sh -c "exec $c" 2>&1 >/dev/null | tail -1)")
done

for r in $(seq "$rounds"); do
    echo "round $r of $rounds ..." >&2
    hyperfine --style none --warmup 1 --runs 3 --export-json "$work/round$r.json" "${cmds[@]}" >/dev/null
    # The page times itself in each engine, beside a dd of its own.
    NODE_PATH=$build/browser/node_modules node "$root/bench/page.mjs" "$page" "$work/big/ballon.BMP" 1 |
        grep '^run ' >>"$work/page.txt"
done

echo "callgrind ..." >&2
instructions() { # folder
    (cd "$1" && valgrind --tool=callgrind --callgrind-out-file=/dev/null "$prog" </dev/null 2>&1 >/dev/null |
        sed -n 's/.*Collected : //p')
}
i16=$(instructions "$work/c16")
i66=$(instructions "$work/c66")
s16=$(stat -c %s "$work/c16/ballon.BMP")

thp() { sed 's/.*\[\(.*\)\].*/\1/' "/sys/kernel/mm/transparent_hugepage/$1" 2>/dev/null || echo none; }
results() {
echo "Machine: $(nproc) cores, $(free -g | awk '/^Mem:/ {print $2}') GiB of memory," \
    "$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1), Linux $(uname -r);" \
    "transparent huge pages: enabled $(thp enabled), defrag $(thp defrag)."
echo "Browsers: $(dpkg-query -W -f='${Package} ${Version}, ' chromium firefox-esr webkit2gtk-driver | sed 's/, $//')."
"$py" - "$prog" "$packaged" "$static" "$work" "$rounds" "$size" "$i16" "$i66" "$s16" "${peaks[@]}" -- "${names[@]}" -- "${cmds[@]}" <<'PY'
import json, re, statistics, sys
prog, packaged, static, work = sys.argv[1:5]
rounds, size, i16, i66, s16 = (int(a) for a in sys.argv[5:10])
rest = sys.argv[10:]
sep = rest.index("--")
peaks, rest = [int(k) for k in rest[:sep]], rest[sep + 1:]
names, cmds = rest[:len(peaks)], rest[len(peaks) + 1:]
times = [[] for _ in names]
for r in range(1, rounds + 1):
    for k, res in enumerate(json.load(open(f"{work}/round{r}.json"))["results"]):
        times[k].extend(res["times"])
page = {} # engine: [(page, dd, gap, peak, shown, jump, jump's gap)]
for line in open(f"{work}/page.txt"):
    m = re.match(r"run (\w+) \d+: page ([\d.]+) s, dd ([\d.]+) s, longest gap ([\d.]+) s, "
                 r"memory above idle: peak (\d+) MiB, both pictures shown (\d+) MiB, "
                 r"jump to the last byte and back ([\d.]+) s, longest gap meanwhile ([\d.]+) s", line)
    page.setdefault(m[1], []).append(tuple(float(x) for x in m.groups()[1:]))
med = [statistics.median(t) for t in times]
print(f"Picture: 24-bit, 8192 x 10922, {size} bytes ({size / 2**20:.1f} MiB); "
      f"{rounds} rounds of 3 timed runs each.\n")
print("| command | median wall time | ballon_jaune's time over it | peak memory |")
print("|---|---:|---:|---:|")
for n, m, p in zip(names, med, peaks):
    print(f"| {n} | {m:.3f} s | {med[0] / m:.3f} | {p / 1024:.0f} MiB |")
def pairs(k, j):
    return statistics.median(a / b for a, b in zip(times[k], times[j]))
n = len(times[0])
print(f"\nMedians of the {n} alternating pairs of runs:")
print(f"- ballon_jaune / dd copy: {pairs(0, 3):.2f}")
print(f"- ballon_jaune from the .deb / ballon_jaune: {pairs(1, 0):.2f}")
print(f"- ballon_jaune from the .deb / dd copy: {pairs(1, 3):.2f}")
print(f"- ballon_jaune, static / ballon_jaune: {pairs(2, 0):.2f}")
print(f"- ballon_jaune, static / dd copy: {pairs(2, 3):.2f}")
print(f"- ballon_jaune / dd, one whole-file buffer: {pairs(0, 4):.2f}")
print(f"\nPeak memory of ballon_jaune over the file size: {(peaks[0] * 1024 - size) / 2**20:.1f} MiB.")
print("\nThe page, medians of its runs, each beside a dd through one whole-file buffer run just before it;"
      " its memory is that of the browser's processes above their idle, over the picture's size:\n")
print("| the page in | choice to link | page over its dd | longest gap of the page's thread | memory, peak | memory, both pictures shown |"
      " jump to the last byte and back | its longest gap |")
print("|---|---:|---:|---:|---:|---:|---:|---:|")
medians = {} # engine: (page, page over its dd, gap, peak, shown, jump, jump's gap), memory over the picture's size
for engine, runs in page.items():
    m = lambda k: statistics.median(r[k] for r in runs)
    medians[engine] = (m(0), statistics.median(r[0] / r[1] for r in runs), m(2), m(3) * 2**20 / size, m(4) * 2**20 / size,
                       m(5), m(6))
    print("| {} | {:.3f} s | {:.2f} | {:.3f} s | {:.2f} | {:.2f} | {:.3f} s | {:.3f} s |".format(engine, *medians[engine]))
# What the page aims at: its dd time at most this many times, no longer gap
# in the run nor in the jump through the bytes, no more memory while both
# pictures are shown; each said as met, or by how far it is missed.
aims = {"time": {"chromium": 1.5, "firefox": 2.0, "webkit": 3.0}, "gap": 0.250, "shown": 4.0}
print(f"\nAgainst what the page aims at (its dd time at most {aims['time']['chromium']:g} times in Chromium,"
      f" {aims['time']['firefox']:g} in Firefox and {aims['time']['webkit']:g} in WebKitGTK, no gap of its thread"
      f" over {aims['gap']:.3f} s in the run nor in the jump through the bytes, at most {aims['shown']:g} times the"
      " picture in memory while both pictures are shown):\n")
def said(value, aim, unit):
    return "met" if value <= aim else f"missed by {value - aim:.2f}{unit} ({value:.2f}{unit} against {aim:g}{unit})"
for engine, (_, ratio, gap, _, shown, _, jump_gap) in medians.items():
    print(f"- {engine}: time {said(ratio, aims['time'][engine], ' times')}, gap {said(gap, aims['gap'], ' s')},"
          f" memory {said(shown, aims['shown'], ' times')}, jump's gap {said(jump_gap, aims['gap'], ' s')}")
print("\nCommands, run in the picture's folder (ballon_jaune and thp are in build/bench/):\n")
for n, c in zip(names, cmds):
    c = c.replace(packaged, "deb/usr/bin/ballon_jaune").replace(static, "static/ballon_jaune").replace(prog, "ballon_jaune")
    print(f"- {n}: `{c.replace(prog[:-len('ballon_jaune')], '')}`")
print("- the page: `node bench/page.mjs ballon_jaune.html ballon.BMP 1` (one run a round in each engine, on a fresh load)")
print(f"\ncallgrind: {i16} instructions on {s16} bytes, {i66} on 66 bytes: "
      f"{(i16 - i66) / s16:.3f} instructions per input byte")
PY
}
results | tee "$work/results.md"
bash "$root/bench/write_results.sh" "$root/docs/performance.md" bench/run.sh <"$work/results.md"
