#!/bin/sh
# Readies the Wine prefix $WINEPREFIX for a test run and keeps one wineserver
# running for it ("start"), or stops that server ("stop"). Debian's wineserver
# otherwise quits as its last client ends, and each run would start a new one.
# A first start in a new prefix is slow and can hang now and then, so each
# step has a deadline and a failed start is made again.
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

case ${1-} in
start)
    mkdir -p "$WINEPREFIX"
    for try in 1 2 3; do
        step 60 wineserver -k # one left from an earlier run
        # With no display, a console in a terminal loses keys now and then
        # (a quarter of ENTERs in one trial) unless Wine has the null
        # graphics driver, which a server takes up only as it starts.
        if step 300 wineboot -i &&
            step 60 wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f &&
            step 60 wineserver -w && step 30 wineserver -p && step 120 wineboot; then
            echo "Wine prefix ready in $WINEPREFIX"
            exit 0
        fi
        echo "Wine start $try of 3 failed or hung" >&2
    done
    exit 1
    ;;
stop)
    step 60 wineserver -k
    exit 0
    ;;
*)
    echo "usage: WINEPREFIX=DIR $0 start|stop" >&2
    exit 2
    ;;
esac
