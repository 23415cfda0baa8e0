#!/bin/sh
# Cross-builds Qt's base and WebSockets modules for 64-bit Windows from the sources in $1 and
# installs them into $2. Does nothing while $2/stamp says they were built from the same
# sources, options and tree fixes (qt-fixes.sh). $3: the cross tools folder; JOBS: parallel
# jobs (8).
set -eu
src=$1
prefix=$2
tools=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/versions.sh"
stamp="$qt_versions | $qt_configure_options | fixes $(md5sum <"$here/qt-fixes.sh" | cut -d' ' -f1)"
if [ "$(cat "$prefix/stamp" 2>/dev/null)" = "$stamp" ]; then
    echo "Qt for Windows is up to date in $prefix"
    exit 0
fi
jobs=${JOBS:-8}
qtbase=$src/qtbase-opensource-src-$qt_upstream+dfsg
qtwebsockets=$src/qtwebsockets-opensource-src-$qt_upstream
sh "$here/qt-fixes.sh" "$qtbase"
rm -rf "$prefix" "$prefix-build"
mkdir -p "$prefix-build/qtbase" "$prefix-build/qtwebsockets"
cd "$prefix-build/qtbase"
# shellcheck disable=SC2086 # the options are words
"$qtbase/configure" -prefix "$prefix" -device-option "CROSS_COMPILE=$tools/x86_64-w64-mingw32-" \
    $qt_configure_options >configure.log 2>&1 || { tail -40 configure.log >&2; exit 1; }
make -j"$jobs" >make.log 2>&1 || { grep -B5 -A5 -m5 'rror' make.log >&2; exit 1; }
make install >install.log 2>&1
cd "$prefix-build/qtwebsockets"
"$prefix/bin/qmake" "$qtwebsockets/qtwebsockets.pro" >qmake.log 2>&1
make -j"$jobs" >make.log 2>&1 || { grep -B5 -A5 -m5 'rror' make.log >&2; exit 1; }
make install >install.log 2>&1
rm -rf "$prefix-build"
echo "$stamp" >"$prefix/stamp"
