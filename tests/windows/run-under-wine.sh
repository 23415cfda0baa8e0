#!/bin/sh
# Runs a Windows test program under Wine with its own copy of the Wine prefix
# PATCHDECK_WINE_TEMPLATE, and so its own wineserver and Wine services in the test's network
# namespace. The copy is hard links but for the registry files, which Wine rewrites.
# QtTest's standard output does not come through Wine, so the program writes it to a file,
# printed afterwards. PATCHDECK_WINE_PATH: where the Qt DLLs are.
set -eu
program=$1
shift
work=$(mktemp -d)
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEPATH="$PATCHDECK_WINE_PATH"
cleanup() {
    /usr/lib/wine/wineserver64 --kill 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' INT TERM
cp -al "$PATCHDECK_WINE_TEMPLATE" "$WINEPREFIX"
for reg in system.reg user.reg userdef.reg; do
    rm "$WINEPREFIX/$reg"
    cp "$PATCHDECK_WINE_TEMPLATE/$reg" "$WINEPREFIX/$reg"
done
status=0
/usr/lib/wine/wine64 "$program" -o "$work/output.txt,txt" "$@" || status=$?
[ -f "$work/output.txt" ] && tr -d '\r' <"$work/output.txt"
exit "$status"
