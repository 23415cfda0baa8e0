#!/bin/sh
# windows.sh [--test]: as root on a fresh Debian 12, installs what is missing and
# cross-builds the application for 64-bit Windows: Qt from Debian's sources once into
# build/windows/qt (kept while its sources and options stay the same), the application into
# build/windows/product, laid out in build/windows/patchdeck/ and packed as
# build/windows/patchdeck-<version>-win64.zip. With --test it builds the test programs too
# and runs them and the smoke tests under Wine (`ctest -L windows` in build/windows/product),
# against the native simulator, which it builds into build/ when it is not there.
# JOBS: parallel jobs (8 at most by default).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
here=$root/scripts/windows
out=$root/build/windows
test=false
[ "${1:-}" = --test ] && test=true
nproc=$(nproc)
export JOBS="${JOBS:-$((nproc < 8 ? nproc : 8))}"
step() {
    name=$1
    shift
    start=$(date +%s)
    "$@"
    echo "== windows $name: $(($(date +%s) - start)) s"
}
# valijson is headers only: those of Debian's package are copied into a root of their own,
# since the system's include folder must stay out of the cross build.
valijson() {
    rm -rf "$out/valijson"
    mkdir -p "$out/valijson/include"
    cp -r /usr/include/valijson "$out/valijson/include/"
}
product() {
    werror=OFF
    [ "${CI:-}" = true ] && werror=ON
    cmake -S "$root" -B "$out/product" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/WindowsToolchain.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DPATCHDECK_WERROR="$werror" >/dev/null
    if $test; then
        cmake --build "$out/product" --parallel "$JOBS"
    else
        cmake --build "$out/product" --parallel "$JOBS" --target patchdeck
    fi
}
package() {
    sh "$here/deploy.sh" "$out/product" "$out/qt" "$out/patchdeck"
    version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$out/product/CMakeCache.txt")
    rm -f "$out/patchdeck-$version-win64.zip"
    (cd "$out" && zip -qr "patchdeck-$version-win64.zip" patchdeck)
    echo "Built $out/patchdeck-$version-win64.zip"
}
native_simulator() {
    [ -x "$root/build/tools/nmos-node-sim/nmos-node-sim" ] && return 0
    sh "$root/scripts/install-deps.sh"
    sh "$root/scripts/build.sh" "$root/build" --target=nmos-node-sim
}
run_tests() {
    cd "$out/product" && ctest -L windows --output-on-failure --parallel "$JOBS"
}
step install-deps sh "$here/install-deps.sh"
step sources sh "$here/fetch-sources.sh" "$out/src"
sh "$here/cross-tools.sh" "$out/tools"
step qt sh "$here/build-qt.sh" "$out/src" "$out/qt" "$out/tools"
step simdjson sh "$here/build-simdjson.sh" "$out/src" "$out/simdjson"
valijson
step product product
step package package
if $test; then
    step native-simulator native_simulator
    step tests run_tests
fi
