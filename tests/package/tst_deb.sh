#!/bin/sh
# tst_deb.sh BUILD_DIR VERSION: builds the Debian package of the build with CPack, checks
# its control fields and that it holds exactly the files of installed-files.txt, then
# unpacks it and starts the packaged binary (start-and-quit.sh).
set -eu
build=$1
version=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "tst_deb.sh: $*" >&2
    exit 1
}

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 \
    || { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb="$work/patchdeck_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no $(basename "$deb") made: $(ls "$work")"

field() {
    dpkg-deb --field "$deb" "$1"
}
[ "$(field Package)" = patchdeck ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ -n "$(field Description)" ] || fail "no Description"
# Read off the linked shared libraries by dpkg-shlibdeps.
for library in libc6 libstdc++6 libqt5core5a libqt5network5 libqt5widgets5 'libsimdjson[0-9]*'; do
    field Depends | grep -q "\b$library\b" || fail "Depends lacks $library: $(field Depends)"
done

dpkg-deb --contents "$deb" | awk '{ print $6 }' | grep -v '/$' | sed 's|^\./||' \
    | LC_ALL=C sort >"$work/files"
diff -u "$here/installed-files.txt" "$work/files"

dpkg-deb --extract "$deb" "$work/root"
sh "$here/start-and-quit.sh" "$work/root/usr/bin/patchdeck"
echo "$(basename "$deb"): fields and files as expected; the packaged binary starts and quits"
