#!/bin/sh
# fuzz.sh [TARGET...]: builds the libFuzzer targets with clang into build-fuzz/ and runs each
# (all of them, or those named) for FUZZ_SECONDS (60 if not set). Exits non-zero on the
# first crash, leak or sanitizer finding.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
dir="$root/build-fuzz"
seconds=${FUZZ_SECONDS:-60}

# Every fuzz target, one a line: its program in the build tree, its committed seed corpus,
# the longest input, and whether LeakSanitizer looks for leaks. What nodes answer (Node API
# lists, SDP files) goes through Qt 5.15's JSON parser, which leaks when a key holding an
# array comes twice; memory errors are still looked for there. The HTTP answer parser's seeds
# start with one byte that sets the size of the reads the answer arrives in.
all_targets="
tests/mdns/fuzz_messageparser tests/mdns/corpus 9000 detect_leaks=1
tests/nmos/fuzz_nodeanswers tests/nmos/corpus 65536 detect_leaks=0
tests/nmos/fuzz_httpresponse tests/nmos/corpus_httpresponse 70000 detect_leaks=1
"

# The lines of all_targets that the arguments name (all without arguments).
chosen=$(echo "$all_targets" | while read -r program rest; do
    [ -n "$program" ] || continue
    if [ $# -eq 0 ]; then
        echo "$program $rest"
        continue
    fi
    for name; do
        [ "$name" = "$(basename "$program")" ] && echo "$program $rest"
    done
done)
[ -n "$chosen" ] || { echo "fuzz.sh: no fuzz target named $*" >&2; exit 2; }

targets=$(echo "$chosen" | while read -r program _; do
    printf ' --target=%s' "$(basename "$program")"
done)
# shellcheck disable=SC2086 # one word per target
"$root/scripts/build.sh" "$dir" -DCMAKE_CXX_COMPILER=clang++ -DPATCHDECK_FUZZ=ON $targets

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
echo "$chosen" | while read -r program corpus max_len leaks; do
    name=$(basename "$program")
    echo "Fuzzing $name for $seconds s"
    mkdir "$scratch/$name"
    # New inputs go to a scratch folder; the committed seeds stay as they are.
    # A finding is written into the build tree, never into the checkout.
    ASAN_OPTIONS="$leaks" "$dir/$program" -max_total_time="$seconds" -max_len="$max_len" \
        -artifact_prefix="$dir/" -print_final_stats=1 "$scratch/$name" "$root/$corpus" </dev/null
done
