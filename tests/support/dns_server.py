#!/usr/bin/python3
"""A unicast DNS server on 127.0.0.1:53 for tests inside a private network namespace.

Standard input takes one JSON zone per line and answers "ok" once it serves it:
  {"records": [{"name": "...", "type": "PTR|SRV|TXT|A|AAAA", ...}], "silent": ["name", ...]}
PTR: "target"; SRV: "target", "port" (priority 0, weight 0); TXT: "strings"; A/AAAA:
"address". A name of the zone asked for another type gets an empty answer, any other name
NXDOMAIN, and a name in "silent" no answer at all. It writes "ready" once it listens.
"""
import json
import socket
import sys
import threading

from dnslib import AAAA, PTR, QTYPE, RCODE, SRV, TXT, A, DNSRecord, RR

zone = {"records": [], "silent": []}
lock = threading.Lock()


def key(name):
    return str(name).rstrip(".").lower()


def rdata(record):
    kind = record["type"]
    if kind == "PTR":
        return PTR(record["target"])
    if kind == "SRV":
        return SRV(priority=0, weight=0, port=record["port"], target=record["target"])
    if kind == "TXT":
        return TXT([s.encode() for s in record["strings"]])
    if kind == "A":
        return A(record["address"])
    return AAAA(record["address"])


def answer(data):
    query = DNSRecord.parse(data)
    name = query.q.qname
    kind = QTYPE[query.q.qtype]
    with lock:
        if key(name) in (key(n) for n in zone["silent"]):
            return None
        named = [r for r in zone["records"] if key(r["name"]) == key(name)]
    reply = query.reply()
    if not named:
        reply.header.rcode = RCODE.NXDOMAIN
    for record in named:
        if record["type"] == kind:
            reply.add_answer(RR(name, QTYPE.reverse[kind], rdata=rdata(record), ttl=60))
    return reply.pack()


def serve(sock):
    while True:
        data, peer = sock.recvfrom(4096)
        try:
            packed = answer(data)
        except Exception as error:  # a query the test did not mean to send
            print(json.dumps({"error": str(error)}), file=sys.stderr, flush=True)
            continue
        if packed is not None:
            sock.sendto(packed, peer)


def main():
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind(("127.0.0.1", 53))
    threading.Thread(target=serve, args=(sock,), daemon=True).start()
    print("ready", flush=True)
    for line in sys.stdin:
        if not line.strip():
            continue
        loaded = json.loads(line)
        with lock:
            zone["records"] = loaded.get("records", [])
            zone["silent"] = loaded.get("silent", [])
        print("ok", flush=True)


if __name__ == "__main__":
    main()
