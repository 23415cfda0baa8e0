#!/bin/sh
# Hardening checks of the multicast DNS library: its tests built with AddressSanitizer and
# UndefinedBehaviorSanitizer, then the message parser fuzzed with libFuzzer for a bounded
# time. Run from anywhere; exits non-zero on any failure.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
[ "$jobs" -gt 4 ] && jobs=4
fuzz_seconds=${MDNS_FUZZ_SECONDS:-60}

sanitize="$root/build-mdns-sanitize"
cmake -S "$root" -B "$sanitize" -DCMAKE_BUILD_TYPE=Debug -DPATCHDECK_SANITIZE=ON >/dev/null
cmake --build "$sanitize" --target mdns_tests --parallel "$jobs"
(cd "$sanitize" && ctest -L mdns --output-on-failure)

fuzz="$root/build-mdns-fuzz"
cmake -S "$root" -B "$fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DPATCHDECK_FUZZ=ON >/dev/null
cmake --build "$fuzz" --target fuzz_messageparser --parallel "$jobs"
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
# New inputs go to a scratch folder; the committed seeds stay as they are.
"$fuzz/tests/mdns/fuzz_messageparser" -max_total_time="$fuzz_seconds" -max_len=9000 \
    -print_final_stats=1 "$corpus" "$root/tests/mdns/corpus"
