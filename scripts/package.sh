#!/bin/sh
# Installs what is missing, builds, and makes the Debian package
# build/patchdeck_<version>_<architecture>.deb (install it with `apt install ./build/patchdeck_*.deb`).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build"
cd "$root/build"
cpack -G DEB
