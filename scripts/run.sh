#!/bin/sh
# Installs what is missing, builds, and starts the application.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
<<<<<<< HEAD
"$root/scripts/build.sh" "$root/build"
=======
# Only the application: the tests and tools would take several times as long.
"$root/scripts/build.sh" "$root/build" --target=patchdeck
>>>>>>> main
exec "$root/build/src/app/patchdeck" "$@"
