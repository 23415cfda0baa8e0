#!/bin/sh
# Installs the Debian packages the Windows build and its tests under Wine need: MinGW's
# cross compilers (POSIX threads), Wine, what reads the built program's resources, and
# valijson, whose headers the simulator's Windows build takes from Debian's package.
set -eu
exec sh "$(dirname "$0")/../install-missing.sh" g++-mingw-w64-x86-64-posix wine64 icoutils \
    zip unzip dpkg-dev perl make cmake xvfb xauth x11-apps imagemagick xdotool fonts-dejavu-core \
    curl iproute2 libvalijson-dev
