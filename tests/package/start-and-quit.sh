#!/bin/sh
# start-and-quit.sh BINARY: starts the application, sends it SIGTERM once it handles that
# signal, and passes when it then quits by itself with status 0 within 10 s. Run inside the
# test's network namespace (the application browses multicast DNS) on the offscreen platform.
set -eu
binary=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/sigterm.sh"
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
term_when_ready "$pid" || { kill -KILL "$pid" 2>/dev/null || true; fail "$binary did not come up"; }
ends_within 10 "$pid" || { kill -KILL "$pid"; fail "$binary did not quit within 10 s of SIGTERM"; }
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "$binary quit with status $status"
echo "$binary started and quit cleanly on SIGTERM"
