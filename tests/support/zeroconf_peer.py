#!/usr/bin/python3
"""An independent mDNS peer for the tests, driven line by line over standard input.

Each input line is a JSON object:
  {"op": "register", "name": "studio-a", "type": "_nmos-node._tcp.local.", "port": 8080,
   "host": "studio-a.local.", "addresses": ["127.0.0.1"], "txt": {"api_ver": "v1.3"}}
  {"op": "update", ...same fields...}
  {"op": "unregister", "name": "studio-a", "type": "_nmos-node._tcp.local."}
  {"op": "browse", "type": "_nmos-node._tcp.local."}
Each output line is a JSON object with an "event": "ready" at start, "done" with the "op" and
"name" of each finished command, and while browsing "found", "updated" (with "name", "port",
"server", "addresses" and "txt") or "removed" (with "name") as services come and go. It ends
when standard input closes, sending goodbyes for what is still registered.
"""
import ipaddress
import json
import sys
import threading

from zeroconf import IPVersion, ServiceBrowser, ServiceInfo, ServiceStateChange, Zeroconf

# Browse events come from the browsers' threads.
output_lock = threading.Lock()


def emit(**fields):
    with output_lock:
        sys.stdout.write(json.dumps(fields) + "\n")
        sys.stdout.flush()


def service_info(command):
    addresses = [ipaddress.ip_address(a).packed for a in command.get("addresses", [])]
    return ServiceInfo(
        command["type"],
        f'{command["name"]}.{command["type"]}',
        port=command.get("port", 0),
        properties=command.get("txt", {}),
        server=command.get("host"),
        addresses=addresses,
    )


def on_change(zeroconf, service_type, name, state_change):
    if state_change is ServiceStateChange.Removed:
        emit(event="removed", name=name)
        return
    info = zeroconf.get_service_info(service_type, name, timeout=3000)
    if info is None:
        return
    emit(event="found" if state_change is ServiceStateChange.Added else "updated",
         name=name, port=info.port, server=info.server, addresses=info.parsed_addresses(),
         txt={k.decode(): (v or b"").decode() for k, v in info.properties.items()})


def main():
    zc = Zeroconf(interfaces=["127.0.0.1"], ip_version=IPVersion.V4Only)
    registered = {}
    browsers = []
    emit(event="ready")
    try:
        for line in sys.stdin:
            if not line.strip():
                continue
            command = json.loads(line)
            op = command["op"]
            key = (command.get("name"), command["type"])
            if op == "register":
                info = service_info(command)
                zc.register_service(info, allow_name_change=False)
                registered[key] = info
            elif op == "update":
                info = service_info(command)
                zc.update_service(info)
                registered[key] = info
            elif op == "unregister":
                zc.unregister_service(registered.pop(key))
            elif op == "browse":
                browsers.append(ServiceBrowser(zc, command["type"], handlers=[on_change]))
            emit(event="done", op=op, name=command.get("name", ""))
    finally:
        for browser in browsers:
            browser.cancel()
        zc.unregister_all_services()
        zc.close()


if __name__ == "__main__":
    main()
