"""The independent mDNS peer of the interoperability test, on python3-zeroconf.

register NAME PORT KEY=VALUE...  publishes NAME._nmos-node._tcp.local. at 127.0.0.1, prints
                                 "registered", and withdraws it when stdin reads "unregister".
browse TYPE                      prints one JSON line per service found or removed.
Runs until stdin closes.
"""
import json
import socket
import sys

from zeroconf import IPVersion, ServiceBrowser, ServiceInfo, ServiceStateChange, Zeroconf

NODE_TYPE = "_nmos-node._tcp.local."


def emit(**fields):
    print(json.dumps(fields), flush=True)


def register(zc, name, port, pairs):
    properties = dict(pair.split("=", 1) for pair in pairs)
    info = ServiceInfo(NODE_TYPE, f"{name}.{NODE_TYPE}", port=port, properties=properties,
                       server="zc-host.local.", addresses=[socket.inet_aton("127.0.0.1")])
    zc.register_service(info)
    emit(event="registered")
    for line in sys.stdin:
        if line.strip() == "unregister":
            zc.unregister_service(info)
            emit(event="unregistered")


def browse(zc, service_type):
    def on_change(zeroconf, service_type, name, state_change):
        if state_change is ServiceStateChange.Removed:
            emit(event="removed", name=name)
            return
        info = zeroconf.get_service_info(service_type, name, timeout=3000)
        if info is None:
            return
        emit(event="found" if state_change is ServiceStateChange.Added else "updated",
             name=name, port=info.port, server=info.server,
             addresses=info.parsed_addresses(),
             txt={k.decode(): (v or b"").decode() for k, v in info.properties.items()})

    ServiceBrowser(zc, service_type, handlers=[on_change])
    emit(event="browsing")
    sys.stdin.read()


def main():
    zc = Zeroconf(interfaces=["127.0.0.1"], ip_version=IPVersion.V4Only)
    try:
        if sys.argv[1] == "register":
            register(zc, sys.argv[2], int(sys.argv[3]), sys.argv[4:])
        else:
            browse(zc, sys.argv[2])
    finally:
        zc.close()


main()
