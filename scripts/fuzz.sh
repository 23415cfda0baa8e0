#!/bin/sh
# fuzz.sh [TARGET...]: builds the libFuzzer targets with clang into build-fuzz/ and runs each
# (all of them, or those named) for FUZZ_SECONDS (60 if not set). Exits non-zero on the
# first crash, leak or sanitizer finding.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
dir="$root/build-fuzz"
seconds=${FUZZ_SECONDS:-60}

# Every fuzz target: its program in the build tree and its committed seed corpus. A new
# target adds a line.
all_targets="
tests/mdns/fuzz_messageparser tests/mdns/corpus
"

# The lines of all_targets that the arguments name (all without arguments).
chosen=$(echo "$all_targets" | while read -r program corpus; do
    [ -n "$program" ] || continue
    if [ $# -eq 0 ]; then
        echo "$program $corpus"
        continue
    fi
    for name; do
        [ "$name" = "$(basename "$program")" ] && echo "$program $corpus"
    done
done)
[ -n "$chosen" ] || { echo "fuzz.sh: no fuzz target named $*" >&2; exit 2; }

targets=$(echo "$chosen" | while read -r program corpus; do
    printf ' --target=%s' "$(basename "$program")"
done)
# shellcheck disable=SC2086 # one word per target
"$root/scripts/build.sh" "$dir" -DCMAKE_CXX_COMPILER=clang++ -DPATCHDECK_FUZZ=ON $targets

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
echo "$chosen" | while read -r program corpus; do
    name=$(basename "$program")
    echo "Fuzzing $name for $seconds s"
    mkdir "$scratch/$name"
    # New inputs go to a scratch folder; the committed seeds stay as they are.
    "$dir/$program" -max_total_time="$seconds" -max_len=9000 -print_final_stats=1 \
        "$scratch/$name" "$root/$corpus" </dev/null
done
