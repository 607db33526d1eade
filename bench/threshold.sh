#!/usr/bin/env bash
# Shows from which size huge pages pay: builds the program with no size
# threshold for them, then times it on pictures of 128 KiB to 16 MiB with
# huge pages allowed and turned off (bench/thp.c). Prints a Markdown table,
# and writes it into docs/performance.md.
#
#   bash bench/threshold.sh [RUNS]
set -euo pipefail
runs=${1:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
work=$root/build/threshold
py=/usr/bin/python3
command -v hyperfine >/dev/null || {
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends hyperfine
}

rm -rf "$work"
mkdir -p "$work"
sed 's/seuil = [^;]*;/seuil = 0;/' "$root/main.cpp" >"$work/main.cpp"
grep -q 'seuil = 0;' "$work/main.cpp" || { echo "no threshold found in main.cpp" >&2; exit 1; }
c++ -std=c++17 -O2 -o "$work/ballon_jaune" "$work/main.cpp"
cc -O2 -o "$work/thp" "$root/bench/thp.c"
c++ -std=c++17 -O2 -o "$work/make_sample" "$root/tools/make_sample.cpp"

table() {
    echo "| file size | huge pages | 4 KiB pages | ratio |"
    echo "|---:|---:|---:|---:|"
    for kib in 128 256 512 1024 2048 4096 16384; do
        dir=$work/$kib
        mkdir -p "$dir"
        "$work/make_sample" "$dir/ballon.BMP" 1024 $((kib / 3)) # 3 KiB a row
        (cd "$dir" && hyperfine -N --style none --warmup 5 --runs "$runs" --export-json times.json \
            "$work/thp on $work/ballon_jaune" "$work/thp off $work/ballon_jaune" >/dev/null 2>&1)
        "$py" - "$dir/times.json" "$(stat -c %s "$dir/ballon.BMP")" <<'PY'
import json, sys
huge, small = (r["median"] * 1e3 for r in json.load(open(sys.argv[1]))["results"])
print(f"| {int(sys.argv[2]) / 1024:.0f} KiB | {huge:.2f} ms | {small:.2f} ms | {huge / small:.2f} |")
PY
    done
    echo
    echo "Medians of $runs runs each, built with no threshold; the ratio is huge pages over 4 KiB pages."
    echo "Machine: $(nproc) cores, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1), Linux $(uname -r), $(date -u +%F)."
}
table | tee "$work/results.md"
bash "$root/bench/write_results.sh" "$root/docs/performance.md" bench/threshold.sh <"$work/results.md"
