#!/bin/sh
# Installs every Debian package that building, running and testing need, and the X tools
# that drive the application under Xvfb for screenshots; installs nothing that is there.
set -eu
exec sh "$(dirname "$0")/install-missing.sh" cmake g++ make qtbase5-dev qtbase5-dev-tools \
    libqt5websockets5-dev libsimdjson-dev libvalijson-dev iproute2 util-linux xvfb xauth \
    python3-zeroconf python3-jsonschema python3-dnslib clang libclang-rt-14-dev dpkg-dev \
    file desktop-file-utils appstream x11-apps imagemagick xdotool curl
