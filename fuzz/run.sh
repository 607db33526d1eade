#!/usr/bin/env bash
# Fuzzes the unchanged program with AFL++ for SECONDS (default 600): two
# instances, one a core, sharing one corpus, one on the plain build and one
# on a build with AddressSanitizer and UBSan, which also catch the faults
# that do not crash. Seeded with every input the end-to-end tests give the
# program. Prints each instance's executions, crashes and hangs; exits
# non-zero if any input crashed either build.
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

# Outputs of up to 512 MiB are written at every run: keep them in memory,
# one working folder an instance, as each reads ballon.BMP from its own.
run=$(mktemp -d /dev/shm/ballon_fuzz.XXXXXX)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; rm -rf "$run"' EXIT
rm -rf "$work"
mkdir -p "$work/seeds" "$run/plain" "$run/asan"
AFL_QUIET=1 afl-c++ -std=c++17 -O2 -o "$work/ballon_jaune" "$root/main.cpp"
AFL_QUIET=1 AFL_USE_ASAN=1 AFL_USE_UBSAN=1 afl-c++ -std=c++17 -O1 -g -o "$work/ballon_jaune_asan" "$root/main.cpp"

# The 2 GiB test is left out for its time; the allocation-failure test
# gives a seed that declares as much.
cmake --preset test >/dev/null
cmake --build --preset test >/dev/null
BALLON_SEED_DIR=$work/seeds "$root/build/test/tests/e2e_tests" \
    --gtest_filter='-*LastGroupOfTheLargestSize*' >/dev/null
# AFL++ refuses empty seeds and reads only the first MiB of larger ones.
find "$work/seeds" -type f \( -empty -o -size +1048576c \) -delete
echo "fuzz: $(ls "$work/seeds" | wc -l) seeds from the tests, ${seconds}s"

# A declared size near 2 GiB must end in the program's allocation-failure
# path ("erreur") in both builds: for the plain one 512 MiB of address space
# (-m 512); ASan needs -m none, and refuses an allocation over 512 MiB itself.
export AFL_NO_UI=1 AFL_SKIP_CPUFREQ=1 AFL_I_DONT_CARE_ABOUT_MISSING_CRASHES=1
fuzz() { # name, afl-fuzz options..., -- program
    local name=$1
    shift
    (cd "$run/$name" && exec afl-fuzz -i "$work/seeds" -o "$work/out" -f ballon.BMP -V "$seconds" "$@") \
        >"$work/$name.log" 2>&1 &
    pids+=($!)
}
fuzz plain -M plain -m 512 -t 1000 -- "$work/ballon_jaune"
ASAN_OPTIONS=abort_on_error=1:symbolize=0:detect_leaks=1:allocator_may_return_null=1:max_allocation_size_mb=512 \
    fuzz asan -S asan -m none -t 2000 -- "$work/ballon_jaune_asan"
failed=0
for k in 0 1; do
    wait "${pids[$k]}" || failed=1
done
pids=()

# One value of the instance's fuzzer_stats, read from $stats.
stats_field() { sed -n "s/^$1 *: *//p" "$stats"; }
crashed=0 executions=0
for name in plain asan; do
    stats=$work/out/$name/fuzzer_stats
    if [ ! -f "$stats" ]; then
        echo "fuzz: the $name instance did not run:"
        tail -30 "$work/$name.log"
        exit 1
    fi
    crashes=$(stats_field saved_crashes)
    executions=$((executions + $(stats_field execs_done)))
    echo "fuzz: $name: $(stats_field execs_done) executions, $crashes crashes, $(stats_field saved_hangs) hangs" \
        "in $(stats_field run_time)s, $(stats_field corpus_count) inputs in its corpus"
    if [ "$crashes" != 0 ]; then
        ls "$work/out/$name/crashes"
        crashed=1
    fi
done
[ "$failed" = 0 ] || { echo "fuzz: afl-fuzz failed"; tail -30 "$work/plain.log" "$work/asan.log"; exit 1; }
[ "$crashed" = 0 ]
echo "fuzz: $executions executions in all, 0 crashes"
