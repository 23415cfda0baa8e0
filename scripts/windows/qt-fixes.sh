#!/bin/sh
# qt-fixes.sh QTBASE: what Debian's qtbase source needs to cross-build for Windows here.
# (Its missing src/3rdparty/wintab is met by -no-feature-tabletevent in versions.sh.)
set -eu
# mingw-w64 names the Windows libraries in lower case; the file system here cares.
sed -i 's/"-lSecur32" "-lCrypt32"/"-lsecur32" "-lcrypt32"/' "$1/src/network/ssl/ssl.pri"
