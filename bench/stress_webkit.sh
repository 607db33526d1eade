#!/usr/bin/env bash
# Runs bench/stress_webkit.mjs with what it needs: Debian's WebKitGTK driver,
# xvfb, xauth and gdb, and the browser test's npm packages, installed with
# `npm ci` from tests/browser's package-lock.json into a folder of their own
# (STRESS_MODULES, ~/.cache/ballon-stress unless set), again only when the
# lock has changed. The script itself starts and ends the CPU load.
#
#   bash bench/stress_webkit.sh PAGE_HTML ROUNDS [--load N]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
modules=${STRESS_MODULES:-${XDG_CACHE_HOME:-$HOME/.cache}/ballon-stress}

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
NODE_PATH=$modules/node_modules exec node "$root/bench/stress_webkit.mjs" "$@"
