#!/bin/sh
# tst_window.sh DIR TEMPLATE SCREENSHOT: starts DIR/patchdeck.exe (the laid-out application,
# so its DLLs and plugins are the ones shipped) under Wine on a virtual display, with a copy
# of the Wine prefix TEMPLATE; passes when its main window shows and paints (SCREENSHOT is
# taken of the display), it quits on WM_CLOSE, and its settings are in the registry.
set -eu
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" sh "$0" "$@"
fi
dir=$1
template=$2
shot=$3
wine=/usr/lib/wine/wine64
work=$(mktemp -d)
export WINEPREFIX="$work/prefix" WINEDEBUG=-all
pid=""
spread=0
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
    /usr/lib/wine/wineserver64 --kill 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' INT TERM
fail() {
    echo "FAIL: $*" >&2
    cat "$work/log" >&2
    exit 1
}
cp -al "$template" "$WINEPREFIX"
for reg in system.reg user.reg userdef.reg; do
    rm "$WINEPREFIX/$reg"
    cp "$template/$reg" "$WINEPREFIX/$reg"
done

"$wine" "$dir/patchdeck.exe" >"$work/log" 2>&1 &
pid=$!
# waited_for SECONDS COMMAND...: true once COMMAND succeeds, polled every 0.2 s.
waited_for() {
    tries=$(($1 * 5))
    shift
    until "$@"; do
        kill -0 "$pid" 2>/dev/null || fail "the application ended: $(wait "$pid"; echo "exit $?")"
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] || return 1
        sleep 0.2
    done
}
find_window() {
    window=$(xdotool search --onlyvisible --name '^VelmoraPatchdeck - ' 2>/dev/null | head -n 1)
    [ -n "$window" ]
}
waited_for 60 find_window || fail "no main window within 60 s"
eval "$(xdotool getwindowgeometry --shell "$window")"
[ "$WIDTH" -ge 400 ] && [ "$HEIGHT" -ge 300 ] || fail "main window only ${WIDTH}x$HEIGHT"
# Painted: the window's area of the display is no longer one colour.
painted() {
    import -window root "$shot" 2>/dev/null &&
        spread=$(convert "$shot" -crop "${WIDTH}x$HEIGHT+$X+$Y" -colorspace gray \
            -format '%[fx:int(standard_deviation * 1000)]' info:) &&
        [ "$spread" -ge 50 ]
}
waited_for 30 painted || fail "the main window did not paint (grey spread $spread/1000)"
echo "Main window ${WIDTH}x$HEIGHT at $X,$Y, painted; screenshot $shot"

"$wine" taskkill /im patchdeck.exe >/dev/null 2>&1
tries=100
while kill -0 "$pid" 2>/dev/null; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || fail "the application did not quit on WM_CLOSE"
    sleep 0.2
done
wait "$pid" || fail "the application exited with $?"
pid=""
/usr/lib/wine/wineserver64 --wait
grep -q '^\[Software\\\\Velmora\\\\VelmoraPatchdeck\]' "$WINEPREFIX/user.reg" ||
    fail "no settings under HKCU\\Software\\Velmora\\VelmoraPatchdeck"
echo "Settings in HKCU\\Software\\Velmora\\VelmoraPatchdeck"
echo "PASS"
