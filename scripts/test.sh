#!/bin/sh
# Installs what is missing, builds, and runs the whole test suite: once in build/, once
# built with AddressSanitizer and UndefinedBehaviorSanitizer (build-sanitize/), then every
# fuzz target for FUZZ_SECONDS (60 if not set). With CI=true warnings are errors.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
# step NAME COMMAND...: runs COMMAND and says how long it took.
step() {
    name=$1
    shift
    start=$(date +%s)
    "$@"
    echo "== $name: $(($(date +%s) - start)) s"
}
run_tests() {
    cd "$root/build" && ctest --output-on-failure --parallel "$(nproc)"
}
step install-deps sh "$root/scripts/install-deps.sh"
step build sh "$root/scripts/build.sh" "$root/build"
step tests run_tests
step sanitize sh "$root/scripts/sanitize.sh"
step fuzz sh "$root/scripts/fuzz.sh"
