#!/bin/sh
# sanitize.sh [CTEST_OPTION...]: builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer into build-sanitize/ and runs the test suite there (all of it,
# or what the options pick, e.g. -L mdns). Any finding fails the test that made it.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
dir="$root/build-sanitize"
"$root/scripts/build.sh" "$dir" -DCMAKE_BUILD_TYPE=Debug -DPATCHDECK_SANITIZE=ON
cd "$dir"
ctest --output-on-failure --parallel "$(nproc)" "$@"
