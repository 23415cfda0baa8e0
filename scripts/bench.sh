#!/bin/sh
# Builds, then runs the benchmark (build/tools/bench/patchdeck-bench) in a private network
# namespace with a private home directory and prints its tables; the benchmark appends the
# run's line to docs/benchmark-history.md. Arguments go to the benchmark (--help lists them).
# Try it on two cores: taskset -c 0,1 sh scripts/bench.sh
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh" "$root/build" >/dev/null
bench="$root/build/tools/bench/patchdeck-bench"
commit=$(git -C "$root" describe --always --dirty 2>/dev/null || echo unknown)
echo "Commit $commit, $(nproc) cores, $(date -u '+%Y-%m-%d %H:%M UTC')"
echo
QT_QPA_PLATFORM=offscreen exec "$root/tests/run-in-netns.sh" "$bench" \
    --history "$root/docs/benchmark-history.md" --commit "$commit" "$@"
