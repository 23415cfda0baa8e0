#!/bin/sh
# build.sh [DIR [OPTION...]]: configures and builds the project into DIR (build/ if not
# given). Each OPTION goes to the configure step (-DNAME=VALUE), except --target=NAME, which
# builds that target instead of everything. With CI=true warnings are errors.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$root/build}
[ $# -gt 0 ] && shift
werror=OFF
[ "${CI:-}" = true ] && werror=ON
targets=""
count=$#
while [ "$count" -gt 0 ]; do
    case $1 in
    --target=*) targets="$targets --target ${1#--target=}" ;;
    *) set -- "$@" "$1" ;;
    esac
    shift
    count=$((count - 1))
done
cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPATCHDECK_WERROR="$werror" "$@" \
    >/dev/null
# shellcheck disable=SC2086 # one word per target
cmake --build "$dir" --parallel "$(nproc)" $targets
