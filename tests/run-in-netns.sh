#!/bin/sh
# Runs one test program in a private network namespace that has only loopback (multicast
# routed to it) and a private home directory, so no test reaches the machine's real
# interfaces or the user's settings store.
set -eu
if [ -z "${PATCHDECK_IN_NETNS:-}" ]; then
    export PATCHDECK_IN_NETNS=1
    if [ "$(id -u)" = 0 ]; then
        exec unshare --net "$0" "$@"
    fi
    exec unshare --net --map-root-user "$0" "$@"
fi
ip link set lo up
ip link set lo multicast on
ip route add 224.0.0.0/4 dev lo
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache"
"$@"
