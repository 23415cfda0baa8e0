#!/bin/sh
# Builds, then runs the benchmark (build/tools/bench/patchdeck-bench) in a private network
# namespace with a private home directory and prints its tables. Arguments go to the
# benchmark (--help lists them). Try it on two cores: taskset -c 0,1 sh scripts/bench.sh
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh" "$root/build" >/dev/null
bench="$root/build/tools/bench/patchdeck-bench"
echo "Commit $(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo unknown), $(nproc) cores, $(date -u '+%Y-%m-%d %H:%M UTC')"
echo
QT_QPA_PLATFORM=offscreen exec "$root/tests/run-in-netns.sh" "$bench" "$@"
