#!/bin/sh
# Installs what is missing, builds, starts a simulated transmitter node and a simulated
# receiver node on this machine (announced over multicast DNS), then the application, and
# stops the two nodes when the application exits. PATCHDECK_DEMO_PORT moves the nodes from
# ports 18080 and 18081.
#
# With --registry first: two simulated nodes that are not announced, with a simulated
# registry (IS-04 Query API) over them at port PATCHDECK_DEMO_PORT + 10, and the application
# set to that registry in settings of its own under build/, so the nodes are found only
# through the registry and the operator's own settings stay as they are.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
port=${PATCHDECK_DEMO_PORT:-18080}
registry=""
if [ "${1:-}" = "--registry" ]; then
    registry=$((port + 10))
    shift
fi
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build"

sim="$root/build/tools/nmos-node-sim/nmos-node-sim"

# The nodes listen on every address: discovery reaches them at the addresses their
# announcement resolves to, the operator at 127.0.0.1.
pids=""
trap 'if [ -n "$pids" ]; then kill $pids 2>/dev/null || true; wait $pids 2>/dev/null || true; fi' EXIT
trap 'exit 130' INT TERM
start_node() {
    log="$root/build/$1.log"
    shift
    "$sim" --listen any "$@" >"$log" 2>&1 &
    pid=$!
    pids="$pids $pid"
    tries=0
    until grep -q '^Node ' "$log"; do
        if ! kill -0 "$pid" 2>/dev/null || [ "$tries" -ge 100 ]; then
            cat "$log" >&2
            exit 1
        fi
        tries=$((tries + 1))
        sleep 0.1
    done
    sed -n 's/^Node /Simulated node /p' "$log"
}
if [ -n "$registry" ]; then
    start_node demo-registry --name demo --nodes 2 --port "$port" --no-announce \
        --registry "$registry"
    until grep -q '^Registry at' "$root/build/demo-registry.log"; do sleep 0.1; done
    url="http://127.0.0.1:$registry/x-nmos/query/v1.3"
    echo "Simulated registry at $url"
    export XDG_CONFIG_HOME="$root/build/demo-registry-config"
    mkdir -p "$XDG_CONFIG_HOME/Velmora"
    printf '[General]\nregistryUrl=%s\n' "$url" >"$XDG_CONFIG_HOME/Velmora/VelmoraPatchdeck.conf"
    echo "Pick demo-1's sender as the transmitter and demo-2's receiver as the receiver."
    "$root/build/src/app/patchdeck" "$@"
    exit
fi
start_node demo-tx --name demo-tx --port "$port" \
    --video-receivers 0 --audio-receivers 0 --data-receivers 0
start_node demo-rx --name demo-rx --port "$((port + 1))" \
    --video-senders 0 --audio-senders 0 --data-senders 0
echo "Type 127.0.0.1:$port as the transmitter and 127.0.0.1:$((port + 1)) as the receiver."
# Another controller's patch, for the status line to follow: the receiver node's video receiver
# switched off.
rx_video=$(python3 -c 'import json, sys, urllib.request
lists = json.load(urllib.request.urlopen(sys.argv[1], timeout=5))
print(next(r["id"] for r in lists if r["format"] == "urn:x-nmos:format:video"))' \
    "http://127.0.0.1:$((port + 1))/x-nmos/node/v1.3/receivers/")
echo "After a connect, switch the receiver off as another controller would; the window shows it:"
echo "  curl -X PATCH -H 'Content-Type: application/json' \\"
echo "    -d '{\"sender_id\": null, \"master_enable\": false, \"activation\": {\"mode\": \"activate_immediate\"}}' \\"
echo "    http://127.0.0.1:$((port + 1))/x-nmos/connection/v1.1/single/receivers/$rx_video/staged"
echo "Node logs: $root/build/demo-tx.log, $root/build/demo-rx.log"

status=0
"$root/build/src/app/patchdeck" "$@" || status=$?
exit "$status"
