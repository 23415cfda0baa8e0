#!/bin/sh
# Cross-builds simdjson (static) for Windows from Debian's source in $1 into $2, once per
# source version.
set -eu
src=$1
prefix=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/versions.sh"
[ "$(cat "$prefix/stamp" 2>/dev/null)" = "$simdjson_version" ] && exit 0
rm -rf "$prefix" "$prefix-build"
cmake -S "$src/simdjson-$simdjson_upstream" -B "$prefix-build" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$here/../../cmake/WindowsToolchain.cmake" -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DBUILD_SHARED_LIBS=OFF -DSIMDJSON_DEVELOPER_MODE=OFF >/dev/null
cmake --build "$prefix-build" --parallel "${JOBS:-8}" >/dev/null
cmake --install "$prefix-build" >/dev/null
rm -rf "$prefix-build"
echo "$simdjson_version" >"$prefix/stamp"
