#!/usr/bin/python3
"""An independent mDNS responder for the tests, driven line by line over standard input.

Each input line is a JSON object:
  {"op": "register", "name": "studio-a", "type": "_nmos-node._tcp.local.", "port": 8080,
   "host": "studio-a.local.", "addresses": ["127.0.0.1"], "txt": {"api_ver": "v1.3"}}
  {"op": "update", ...same fields...}
  {"op": "unregister", "name": "studio-a", "type": "_nmos-node._tcp.local."}
Each finished command prints "done <op> <name>"; "ready" is printed at start. It ends when
standard input closes, sending goodbyes for what is still registered.
"""
import ipaddress
import json
import sys

from zeroconf import IPVersion, ServiceInfo, Zeroconf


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


def main():
    zc = Zeroconf(interfaces=["127.0.0.1"], ip_version=IPVersion.V4Only)
    registered = {}
    print("ready", flush=True)
    try:
        for line in sys.stdin:
            if not line.strip():
                continue
            command = json.loads(line)
            key = (command["name"], command["type"])
            op = command["op"]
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
            print(f"done {op} {command['name']}", flush=True)
    finally:
        zc.unregister_all_services()
        zc.close()


if __name__ == "__main__":
    main()
