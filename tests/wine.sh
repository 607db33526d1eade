#!/bin/sh
# Readies the Wine prefix $WINEPREFIX for a test run and keeps one wineserver
# running for it ("start"), or stops that server ("stop"). Debian's wineserver
# otherwise quits as its last client ends, and each run would start a new one.
# A first start in a new prefix is slow and can hang now and then, so each
# step has a deadline and a failed start is made again. "run" runs one
# program to its end in the same way, for a script; the tests' harness
# retries its own starts, as it watches the output.
set -u
: "${WINEPREFIX:?}"
export WINEDEBUG=-all

# Quiet too: a server left running with the test's output open would keep
# CTest waiting for its end.
step() {
    seconds=$1
    shift
    timeout "$seconds" "$@" </dev/null >/dev/null 2>&1
}

# Three tries of a command that may fail or hang as Wine starts.
tries() {
    for try in 1 2 3; do
        "$@" && return 0
        echo "Wine start $try of 3 failed or hung" >&2
    done
    return 1
}

boot() {
    step 60 wineserver -k # one left from an earlier run
    # With no display, a console in a terminal loses keys now and then
    # (a quarter of ENTERs in one trial) unless Wine has the null graphics
    # driver, which a server takes up only as it starts.
    step 300 wineboot -i &&
        step 60 wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f &&
        step 60 wineserver -w && step 30 wineserver -p && step 120 wineboot
}

# A run that prints nothing failed to start.
run() {
    timeout 60 wine "$@" >"$out" && [ -s "$out" ]
}

case ${1-} in
start)
    mkdir -p "$WINEPREFIX"
    tries boot || exit 1
    echo "Wine prefix ready in $WINEPREFIX"
    ;;
run)
    shift
    out=$(mktemp)
    trap 'rm -f "$out"' EXIT
    tries run "$@" || exit 1
    cat "$out"
    ;;
stop)
    step 60 wineserver -k
    exit 0
    ;;
*)
    echo "usage: WINEPREFIX=DIR $0 start|stop|run PROGRAM" >&2
    exit 2
    ;;
esac
