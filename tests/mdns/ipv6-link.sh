#!/bin/sh
# ipv6-link.sh FAR BEYOND: links this network namespace ("near") to those that threads FAR and
# BEYOND made for themselves, with veth pairs that carry IPv6 link-local addresses only:
#   near   mdns-near fe80::1 -- fe80::2 mdns-far    far
#   far    mdns-far2 fe80::3 -- fe80::4 mdns-beyond beyond
# IPv4 multicast is taken away here, so mDNS between near and far can only use ff02::fb.
set -eu
fail() {
    echo "ipv6-link.sh: $*" >&2
    exit 1
}
[ $# -eq 2 ] || fail "usage: ipv6-link.sh FAR BEYOND"
[ -n "${PATCHDECK_IN_NETNS:-}" ] || fail "not inside the test's network namespace"
# The namespace that tests/run-in-netns.sh made has loopback only; anything else means this
# is the machine's own network, which the test must not change.
others=$(ip -o link show | grep -v ': lo:' || true)
[ -z "$others" ] || fail "this namespace has interfaces other than lo: $others"
here=$(readlink /proc/self/ns/net)
for tid in "$@"; do
    [ "$(readlink "/proc/$tid/ns/net")" != "$here" ] || fail "thread $tid has no namespace of its own"
done

# at WHERE COMMAND...: runs COMMAND in the namespace of thread WHERE, or here for "near".
at() {
    ns=$1
    shift
    if [ "$ns" = near ]; then
        "$@"
    else
        nsenter --net="/proc/$ns/ns/net" "$@"
    fi
}

# end WHERE NAME ADDRESS: moves one end of a new pair to WHERE and gives it ADDRESS alone,
# without duplicate address detection: a tentative address cannot be a packet's source.
end() {
    [ "$1" = near ] || ip link set "$2" netns "$1"
    at "$1" ip link set "$2" addrgenmode none
    at "$1" ip -6 addr add "$3/64" dev "$2" nodad
    at "$1" ip link set lo up
    at "$1" ip link set "$2" up
}

# pair WHERE NAME ADDRESS WHERE NAME ADDRESS
pair() {
    ip link add "$2" type veth peer name "$5" || fail "cannot create a veth pair"
    end "$1" "$2" "$3"
    end "$4" "$5" "$6"
}

pair near mdns-near fe80::1 "$1" mdns-far fe80::2
pair "$1" mdns-far2 fe80::3 "$2" mdns-beyond fe80::4
ip route del 224.0.0.0/4 dev lo
ip link set lo multicast off

tries=0
until at near ip -o link show mdns-near | grep -q LOWER_UP \
    && at "$1" ip -o link show mdns-far | grep -q LOWER_UP \
    && at "$1" ip -o link show mdns-far2 | grep -q LOWER_UP; do
    tries=$((tries + 1))
    [ $tries -le 50 ] || fail "the veth pairs did not come up"
    sleep 0.1
done
for where in near "$1" "$2"; do
    [ -z "$(at "$where" ip -6 addr show tentative)" ] || fail "addresses are still tentative"
done
