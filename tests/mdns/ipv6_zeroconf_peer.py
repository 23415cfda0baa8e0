"""The independent peer of the IPv6 test, on python3-zeroconf, over ff02::fb alone.

register INTERFACE NAME PORT ADDRESS KEY=VALUE...
    publishes NAME._nmos-node._tcp.local. on host zc-far.local. at ADDRESS, prints
    "registered", and withdraws it when stdin reads "unregister".
browse INTERFACE TYPE
    prints one JSON line per service found, with its addresses as "fe80::1%INTERFACE".
Uses INTERFACE only and runs until stdin closes.
"""
import json
import socket
import sys

from zeroconf import IPVersion, ServiceBrowser, ServiceInfo, ServiceStateChange, Zeroconf

NODE_TYPE = "_nmos-node._tcp.local."


def emit(**fields):
    print(json.dumps(fields), flush=True)


def register(zc, index, name, port, address, pairs):
    properties = dict(pair.split("=", 1) for pair in pairs)
    info = ServiceInfo(NODE_TYPE, f"{name}.{NODE_TYPE}", port=port, properties=properties,
                       server="zc-far.local.", parsed_addresses=[address],
                       interface_index=index)
    zc.register_service(info)
    emit(event="registered")
    for line in sys.stdin:
        if line.strip() == "unregister":
            zc.unregister_service(info)
            emit(event="unregistered")


def browse(zc, service_type, interface):
    def on_change(zeroconf, service_type, name, state_change):
        if state_change is not ServiceStateChange.Added:
            return
        info = zeroconf.get_service_info(service_type, name, timeout=3000)
        if info is None:
            return
        addresses = [a.replace(f"%{info.interface_index}", f"%{interface}")
                     for a in info.parsed_scoped_addresses(IPVersion.V6Only)]
        emit(event="found", name=name, port=info.port, server=info.server,
             addresses=addresses,
             txt={k.decode(): (v or b"").decode() for k, v in info.properties.items()})

    ServiceBrowser(zc, service_type, handlers=[on_change])
    emit(event="browsing")
    sys.stdin.read()


def main():
    interface = sys.argv[2]
    index = socket.if_nametoindex(interface)
    zc = Zeroconf(interfaces=[index], ip_version=IPVersion.V6Only)
    try:
        if sys.argv[1] == "register":
            register(zc, index, sys.argv[3], int(sys.argv[4]), sys.argv[5], sys.argv[6:])
        else:
            browse(zc, sys.argv[3], interface)
    finally:
        zc.close()


main()
