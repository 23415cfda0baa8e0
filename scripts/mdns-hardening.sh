#!/bin/sh
# Hardening checks of the multicast DNS library: its tests built with AddressSanitizer and
# UndefinedBehaviorSanitizer, then the message parser and the reading of what nodes answer
# fuzzed with libFuzzer for FUZZ_SECONDS each (60 if not set). Run from anywhere; exits
# non-zero on any failure. scripts/test.sh runs the whole suite with the sanitizers instead.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
sh "$root/scripts/sanitize.sh" -L mdns
sh "$root/scripts/fuzz.sh"
