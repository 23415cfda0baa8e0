#!/bin/sh
# Installs what is missing, builds, and starts the application.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
# Only the application: the tests and tools would take several times as long.
"$root/scripts/build.sh" "$root/build" --target=patchdeck
exec "$root/build/src/app/patchdeck" "$@"
