#!/bin/sh
# Installs what is missing, builds, and starts the application.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build"
exec "$root/build/src/app/patchdeck" "$@"
