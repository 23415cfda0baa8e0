#!/usr/bin/python3
"""Floods multicast DNS inside a private network namespace, as a hostile device would.

usage: mdns_flood.py KIND COUNT RATE PORT [GENUINE_PORT]
  services   COUNT node services, each on its own host at 127.0.0.1:PORT, then goodbyes
  churn      one node service whose TXT record changes COUNT times
  types      COUNT service types, each with one instance
  addresses  COUNT node services at distinct addresses of 10.200.0.0/16 that never answer
Sends about RATE packets a second from 127.0.0.2. With GENUINE_PORT, a genuine node
"genuine" at 127.0.0.1:GENUINE_PORT announces itself twice from 127.0.0.1 during the flood, as
a responder does (RFC 6762 section 8.3). Prints "done" and exits.
"""
import os
import socket
import struct
import subprocess
import sys
import time

GROUP = ("224.0.0.251", 5353)
NODE_TYPE = "_nmos-node._tcp.local."
ENUMERATION = "_services._dns-sd._udp.local."
PTR, TXT, A, SRV = 12, 16, 1, 33


def name(text):
    out = b""
    for label in text.rstrip(".").split("."):
        out += bytes([len(label)]) + label.encode()
    return out + b"\0"


def record(owner, rtype, rdata, ttl, flush):
    rclass = 0x8001 if flush else 0x0001
    return name(owner) + struct.pack("!HHIH", rtype, rclass, ttl, len(rdata)) + rdata


def ptr(owner, target, ttl=4500):
    return record(owner, PTR, name(target), ttl, False)


def srv(owner, host, port, ttl=120):
    return record(owner, SRV, struct.pack("!HHH", 0, 0, port) + name(host), ttl, True)


def txt(owner, attributes, ttl=4500):
    data = b"".join(bytes([len(e)]) + e.encode() for e in attributes) or b"\0"
    return record(owner, TXT, data, ttl, True)


def address(owner, ipv4, ttl=120):
    return record(owner, A, socket.inet_aton(ipv4), ttl, True)


def packet(records):
    return struct.pack("!HHHHHH", 0, 0x8400, 0, len(records), 0, 0) + b"".join(records)


def service(instance, service_type, host, ip, port, attributes):
    full = f"{instance}.{service_type}"
    return [ptr(service_type, full), srv(full, host, port), txt(full, attributes),
            address(host, ip)]


def packets(kind, count, port):
    if kind == "services":
        for i in range(count):
            yield packet(service(f"flood-{i}", NODE_TYPE, f"flood-{i}.local.", "127.0.0.1", port,
                                 ["api_ver=v1.3"]))
        for i in range(count):
            yield packet([ptr(NODE_TYPE, f"flood-{i}.{NODE_TYPE}", ttl=0)])
    elif kind == "churn":
        for i in range(count):
            yield packet(service("churn", NODE_TYPE, "churn.local.", "127.0.0.1", port,
                                 ["api_ver=v1.3", f"seq={i}"]))
    elif kind == "types":
        for i in range(count):
            service_type = f"_flood-{i}._tcp.local."
            yield packet([ptr(ENUMERATION, service_type)]
                         + service("x", service_type, f"t{i}.local.", "127.0.0.1", port, []))
    elif kind == "addresses":
        for i in range(count):
            ip = f"10.200.{i // 256}.{i % 256}"
            yield packet(service(f"far-{i}", NODE_TYPE, f"far-{i}.local.", ip, 80,
                                 ["api_ver=v1.3"]))
    else:
        raise SystemExit(f"unknown kind {kind}")


def sender(source):
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    sock.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_TTL, 255)
    sock.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_IF, socket.inet_aton(source))
    sock.bind((source, 5353))
    return sock


def main():
    if not os.environ.get("PATCHDECK_IN_NETNS"):
        raise SystemExit("mdns_flood.py sends only inside tests/run-in-netns.sh")
    kind, count, rate, port = sys.argv[1], int(sys.argv[2]), float(sys.argv[3]), int(sys.argv[4])
    genuine_port = int(sys.argv[5]) if len(sys.argv) > 5 else 0
    if kind == "addresses":
        # Inside the namespace: connects to these addresses go unanswered, as to a dead host.
        subprocess.run(["ip", "route", "replace", "10.200.0.0/16", "dev", "lo"], check=True)
    flood = sender("127.0.0.2")
    genuine = sender("127.0.0.1")
    announcement = packet(service("genuine", NODE_TYPE, "genuine.local.", "127.0.0.1",
                                  genuine_port, ["api_ver=v1.3"]))
    start = time.monotonic()
    for sent, data in enumerate(packets(kind, count, port)):
        ahead = sent / rate - (time.monotonic() - start)
        if ahead > 0:
            time.sleep(ahead)
        flood.sendto(data, GROUP)
        if genuine_port and sent in (count // 4, count // 2):
            genuine.sendto(announcement, GROUP)
    print("done", flush=True)


if __name__ == "__main__":
    main()
