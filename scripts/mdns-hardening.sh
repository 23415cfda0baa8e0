#!/bin/sh
# Hardening checks of the multicast DNS library: its tests built with AddressSanitizer and
# UndefinedBehaviorSanitizer, then the message parser and the reading of what nodes answer
# fuzzed with libFuzzer for a bounded time. Run from anywhere; exits non-zero on any failure.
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
cmake --build "$fuzz" --target fuzz_messageparser fuzz_nodeanswers --parallel "$jobs"
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
# New inputs go to a scratch folder; the committed seeds stay as they are.
"$fuzz/tests/mdns/fuzz_messageparser" -max_total_time="$fuzz_seconds" -max_len=9000 \
    -print_final_stats=1 "$corpus" "$root/tests/mdns/corpus"
# What nodes answer: Node API lists and SDP files. Qt 5.15's JSON parser leaks when a key
# holding an array comes twice, so leaks are not looked for here; memory errors still are.
answers=$(mktemp -d)
trap 'rm -rf "$corpus" "$answers"' EXIT
ASAN_OPTIONS=detect_leaks=0 "$fuzz/tests/nmos/fuzz_nodeanswers" -max_total_time="$fuzz_seconds" \
    -max_len=65536 -print_final_stats=1 "$answers" "$root/tests/nmos/corpus"
