#!/bin/sh
# Makes a Wine prefix in $1 for running the Windows build: Wine's default fonts for dialogs
# map to a math font, which gives Qt rows too tall and no banner text, so they map to DejaVu
# Sans here. Every further argument NAME=VALUE is set in the prefix's user environment: Wine
# does not pass QT_* variables from the Linux environment to Windows programs.
set -eu
prefix=$1
shift
rm -rf "$prefix"
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine=/usr/lib/wine/wine64
"$wine" wineboot --init >/dev/null 2>&1
for face in "MS Shell Dlg" "MS Shell Dlg 2"; do
    "$wine" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes' \
        /v "$face" /d "DejaVu Sans" /f >/dev/null
done
for setting in "$@"; do
    "$wine" reg add 'HKCU\Environment' /v "${setting%%=*}" /d "${setting#*=}" /f >/dev/null
done
/usr/lib/wine/wineserver64 --wait
