#!/bin/sh
# Hardening checks of the multicast DNS library: its tests built with AddressSanitizer and
# UndefinedBehaviorSanitizer, then the message parser fuzzed with libFuzzer for FUZZ_SECONDS
# (60 if not set). Run from anywhere; exits non-zero on any failure. scripts/test.sh runs
# the whole suite with the sanitizers and every fuzz target instead.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
sh "$root/scripts/sanitize.sh" -L mdns
sh "$root/scripts/fuzz.sh" fuzz_messageparser
