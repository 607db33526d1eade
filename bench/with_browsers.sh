#!/usr/bin/env bash
# Runs one of bench/'s browser scripts (stress_webkit.mjs, decoders.mjs, make_sample_runs.mjs)
# with what it needs: Debian's WebKitGTK driver, xvfb, xauth and gdb, and the
# browser test's npm packages, installed with `npm ci` from tests/browser's
# package-lock.json into a folder of their own (BENCH_MODULES,
# ~/.cache/ballon-bench unless set), again only when the lock has changed.
#
#   bash bench/with_browsers.sh bench/stress_webkit.mjs PAGE_HTML ROUNDS [--load N]
#   bash bench/with_browsers.sh bench/decoders.mjs OUT_DIR [ENGINE...]
#   bash bench/with_browsers.sh bench/make_sample_runs.mjs SAMPLE_GLUE_JS NATIVE_MAKE_SAMPLE [RUNS] [--load N] [ENGINE...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
modules=${BENCH_MODULES:-${XDG_CACHE_HOME:-$HOME/.cache}/ballon-bench}

need=()
[ -x /usr/bin/WebKitWebDriver ] || need+=(webkit2gtk-driver)
command -v xvfb-run >/dev/null || need+=(xvfb)
command -v xauth >/dev/null || need+=(xauth)
command -v gdb >/dev/null || need+=(gdb)
if [ ${#need[@]} -gt 0 ]; then
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${need[@]}"
fi

lock=$root/tests/browser/package-lock.json
if [ ! -d "$modules/node_modules" ] || ! cmp -s "$lock" "$modules/package-lock.json"; then
    mkdir -p "$modules"
    cp "$root/tests/browser/package.json" "$lock" "$modules/"
    npm ci --prefix "$modules" --ignore-scripts --no-audit --no-fund >/dev/null
fi
script=$1
shift
NODE_PATH=$modules/node_modules exec node "$script" "$@"
