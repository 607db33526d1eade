#!/usr/bin/env bash
# Fuzzes the unchanged program with AFL++ for SECONDS (default 600), seeded
# with every input the end-to-end tests give it. Prints executions, crashes
# and hangs; exits non-zero if any input crashed it.
#
#   bash fuzz/run.sh [SECONDS]
set -euo pipefail
seconds=${1:-600}
root=$(cd "$(dirname "$0")/.." && pwd)
work=$root/build/fuzz

if ! command -v afl-fuzz >/dev/null || ! command -v afl-c++ >/dev/null; then
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends afl++
fi

# Outputs of up to 512 MiB are written at every run: keep them in memory.
run=$(mktemp -d /dev/shm/ballon_fuzz.XXXXXX)
trap 'rm -rf "$run"' EXIT
rm -rf "$work"
mkdir -p "$work/seeds"
AFL_QUIET=1 afl-c++ -std=c++17 -O2 -o "$work/ballon_jaune" "$root/main.cpp"

# The 2 GiB run is left out: its input is one of the seeds anyway.
cmake --preset test >/dev/null
cmake --build --preset test >/dev/null
BALLON_SEED_DIR=$work/seeds "$root/build/test/tests/e2e_tests" \
    --gtest_filter='-*LastGroupOfTheLargestSize*' >/dev/null
find "$work/seeds" -type f -empty -delete # AFL++ refuses empty seeds
echo "fuzz: $(ls "$work/seeds" | wc -l) seeds from the tests, ${seconds}s"

# The program opens ballon.BMP in its working directory, and the memory
# limit turns a declared size near 2 GiB into its allocation-failure path.
cd "$run"
AFL_NO_UI=1 AFL_SKIP_CPUFREQ=1 AFL_I_DONT_CARE_ABOUT_MISSING_CRASHES=1 AFL_NO_AFFINITY=1 \
    afl-fuzz -i "$work/seeds" -o "$work/out" -f ballon.BMP -m 512 -t 1000 -V "$seconds" \
    -- "$work/ballon_jaune" >"$work/afl.log" 2>&1 || { tail -30 "$work/afl.log"; exit 1; }

stat() { sed -n "s/^$1 *: *//p" "$work/out/default/fuzzer_stats"; }
crashes=$(stat saved_crashes)
echo "fuzz: $(stat execs_done) executions, $crashes crashes, $(stat saved_hangs) hangs" \
    "in $(stat run_time)s, $(stat corpus_count) inputs in the corpus"
if [ "$crashes" != 0 ]; then
    ls "$work/out/default/crashes"
    exit 1
fi
