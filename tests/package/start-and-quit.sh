#!/bin/sh
# start-and-quit.sh BINARY: starts the application, sends it SIGTERM once it handles that
# signal, and passes when it then quits by itself with status 0 within 10 s. Run inside the
# test's network namespace (the application browses multicast DNS) on the offscreen platform.
set -eu
binary=$1
[ -n "${PATCHDECK_IN_NETNS:-}" ] || { echo "start-and-quit.sh: not in a test namespace" >&2; exit 1; }
log=$(mktemp)
trap 'rm -f "$log"' EXIT
fail() {
    echo "start-and-quit.sh: $*" >&2
    cat "$log" >&2
    exit 1
}

QT_QPA_PLATFORM=offscreen "$binary" >"$log" 2>&1 &
pid=$!
# SIGTERM (15) is bit 14 of the caught-signals mask: set once the handler is in place.
catches_term() {
    mask=$(sed -n 's/^SigCgt:[[:space:]]*//p' "/proc/$pid/status" 2>/dev/null) || return 1
    [ -n "$mask" ] && [ $((0x${mask#"${mask%????}"} & 0x4000)) -ne 0 ]
}
tries=0
until catches_term; do
    kill -0 "$pid" 2>/dev/null || fail "$binary ended before it was up"
    [ "$tries" -lt 100 ] || { kill -KILL "$pid"; fail "$binary did not come up in 10 s"; }
    tries=$((tries + 1))
    sleep 0.1
done

# Still running: neither gone nor a zombie waiting to be reaped.
running() {
    state=$(sed -n 's/^State:[[:space:]]*//p' "/proc/$pid/status" 2>/dev/null) || return 1
    [ -n "$state" ] && [ "${state#Z}" = "$state" ]
}
kill -TERM "$pid"
tries=0
while running; do
    [ "$tries" -lt 100 ] || { kill -KILL "$pid"; fail "$binary did not quit within 10 s of SIGTERM"; }
    tries=$((tries + 1))
    sleep 0.1
done
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "$binary quit with status $status"
echo "$binary started and quit cleanly on SIGTERM"
