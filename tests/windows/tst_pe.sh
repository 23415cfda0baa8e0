#!/bin/sh
# tst_pe.sh EXE: the Windows pieces in the built program (unstripped): a GUI program whose
# entry is the C runtime's GUI start-up (with MinGW it calls main() itself, so Qt's entry
# library is linked but its WinMain is not needed), the icon group IDI_ICON1 holding one 256 x 256 PNG with alpha, and the manifest
# (asInvoker, common controls 6.0.0.0) embedded as resource 1.
set -eu
exe=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
headers=$(x86_64-w64-mingw32-objdump -p "$exe")
echo "$headers" | grep -q 'Subsystem.*(Windows GUI)' || fail "not a Windows GUI program"
entry=$(echo "$headers" | sed -n 's/^AddressOfEntryPoint\s*0*//p')
base=$(echo "$headers" | sed -n 's/^ImageBase\s*0*//p')
start=$(x86_64-w64-mingw32-nm "$exe" | sed -n 's/^0*\([0-9a-f]*\) T WinMainCRTStartup$/\1/p')
[ -n "$start" ] && [ $((0x$base + 0x$entry)) = $((0x$start)) ] ||
    fail "the entry point is not the GUI start-up WinMainCRTStartup"

resources=$(wrestool --list "$exe")
echo "$resources"
echo "$resources" | grep -q -- '--type=14 --name=.IDI_ICON1.' || fail "no icon group IDI_ICON1"
wrestool --extract --type=14 --name=IDI_ICON1 --output="$work/icon.ico" "$exe"
icons=$(icotool --list "$work/icon.ico")
[ "$(echo "$icons" | wc -l)" = 1 ] || fail "the icon group holds more than one image: $icons"
echo "$icons" | grep -q -- '--width=256 --height=256 --bit-depth=32' || fail "not 256 x 256: $icons"
wrestool --extract --raw --type=3 --output="$work/image" "$exe"
file "$work"/image* | grep -q 'PNG image data, 256 x 256, 8-bit/color RGBA' ||
    fail "the icon image is not a 256 x 256 PNG with alpha: $(file "$work"/image*)"

echo "$resources" | grep -q -- '--type=24 --name=1 ' || fail "no manifest resource"
manifest=$(wrestool --extract --raw --type=24 --name=1 "$exe")
echo "$manifest" | grep -q 'requestedExecutionLevel level="asInvoker"' || fail "manifest: no asInvoker"
echo "$manifest" | tr -s ' \n' ' ' |
    grep -q 'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"' ||
    fail "manifest: no common controls 6.0.0.0"
echo "PASS"
