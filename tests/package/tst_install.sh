#!/bin/sh
# tst_install.sh BUILD_DIR: installs the build into an empty folder as the package lays it
# out (prefix /usr), checks that exactly the files of installed-files.txt arrive, and
# validates the desktop entry and the AppStream metainfo.
set -eu
build=$1
here=$(cd "$(dirname "$0")" && pwd)
id=example.velmora.Patchdeck
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root="$work/root"

DESTDIR="$root" cmake --install "$build" --prefix /usr >/dev/null
(cd "$root" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort) >"$work/files"
diff -u "$here/installed-files.txt" "$work/files"

desktop="$root/usr/share/applications/$id.desktop"
desktop-file-validate "$desktop"
appstreamcli validate --no-net "$root/usr/share/metainfo/$id.metainfo.xml"
# The metainfo's launchable names the installed desktop entry.
appstreamcli validate-tree --no-net "$root/usr"

# The entry starts the installed binary and shows the installed icon.
exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
[ -x "$root/usr/bin/$exec_name" ] || { echo "Exec=$exec_name is not in usr/bin" >&2; exit 1; }
icon=$(sed -n 's/^Icon=//p' "$desktop")
[ -f "$root/usr/share/icons/hicolor/256x256/apps/$icon.png" ] \
    || { echo "Icon=$icon has no hicolor icon" >&2; exit 1; }
# Desktops match the window to its entry by the class of its WM_CLASS, which Qt takes from
# the application name.
app_name=$(sed -n 's/^constexpr char applicationName\[\] = "\(.*\)";$/\1/p' \
    "$here/../../src/widgets/appidentity.h")
wm_class=$(sed -n 's/^StartupWMClass=//p' "$desktop")
[ -n "$app_name" ] && [ "$wm_class" = "$app_name" ] \
    || { echo "StartupWMClass=$wm_class is not the application name $app_name" >&2; exit 1; }
echo "installed files, desktop entry and metainfo are valid"
