#!/bin/sh
# tst_connect.sh SIM PROGRAM: starts the native simulator SIM as a transmitter node and a
# receiver node on loopback, lets the Windows program PROGRAM (tst_simulatorconnect, under
# Wine) connect them through the main window, and passes when every receiver's /active names
# an enabled sender of the transmitter.
set -eu
sim=$1
program=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
pids=""
trap 'kill $pids 2>/dev/null || true; rm -rf "$work"' EXIT
trap 'exit 143' INT TERM
start_node() {
    log=$work/$1.log
    shift
    "$sim" --no-announce "$@" >"$log" 2>&1 &
    pids="$pids $!"
    tries=100
    until grep -q '^Node ' "$log"; do
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] || { cat "$log" >&2; exit 1; }
        sleep 0.1
    done
}
start_node tx --name sim-tx --port 18080 --video-receivers 0 --audio-receivers 0 --data-receivers 0
start_node rx --name sim-rx --port 18081 --video-senders 0 --audio-senders 0 --data-senders 0

PATCHDECK_SIM_TX=127.0.0.1:18080 PATCHDECK_SIM_RX=127.0.0.1:18081 \
    sh "$here/run-under-wine.sh" "$program"

python3 - <<'CHECK'
import json, urllib.request
base = "http://127.0.0.1:%d/x-nmos/connection/v1.1/single/%s/"
get = lambda url: json.load(urllib.request.urlopen(url, timeout=5))
senders = {s.rstrip("/") for s in get(base % (18080, "senders"))}
for receiver in get(base % (18081, "receivers")):
    active = get(base % (18081, "receivers") + receiver + "active")
    assert active["master_enable"] and active["sender_id"] in senders, (receiver, active)
    print("receiver", receiver.rstrip("/"), "active with sender", active["sender_id"])
CHECK
echo "PASS"
