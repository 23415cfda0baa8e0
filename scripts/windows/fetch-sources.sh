#!/bin/sh
# Downloads and unpacks, with Debian's patches applied, the sources the Windows build compiles
# itself into $1: Debian 13's Qt 5.15 base and WebSockets, and the simdjson the Linux build
# uses. apt reads a source list of this script's own; the system's lists stay as they are.
# Prints nothing new when the sources are already there.
set -eu
dest=$(mkdir -p "$1" && cd "$1" && pwd)
. "$(dirname "$0")/versions.sh"
if [ -d "$dest/qtbase-opensource-src-${qt_upstream}+dfsg" ] && [ -d "$dest/qtwebsockets-opensource-src-${qt_upstream}" ] &&
    [ -d "$dest/simdjson-${simdjson_upstream}" ] && [ "$(cat "$dest/fetched" 2>/dev/null)" = "$source_versions" ]; then
    exit 0
fi
# The mirror the system already uses for Debian, so that no host is written down here.
mirror=$(apt-get indextargets --format '$(REPO_URI) $(LABEL)' | awk '$2 == "Debian" { print $1; exit }')
[ -n "$mirror" ] || { echo "no Debian mirror in apt's sources" >&2; exit 1; }
apt=$dest/apt
rm -rf "$dest"
mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial"
keys=/usr/share/keyrings/debian-archive-keyring.gpg
cat >"$apt/sources.list" <<LIST
deb-src [signed-by=$keys] $mirror trixie main
deb-src [signed-by=$keys] $mirror bookworm main
LIST
set -- -o "Dir::Etc::SourceList=$apt/sources.list" -o Dir::Etc::SourceParts=/dev/null \
    -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o APT::Sandbox::User=root
apt-get "$@" update -qq
cd "$dest"
apt-get "$@" source "qtbase-opensource-src=$qtbase_version" \
    "qtwebsockets-opensource-src=$qtwebsockets_version" "simdjson=$simdjson_version" \
    >source.log 2>&1 || { cat source.log >&2; exit 1; }
echo "$source_versions" >fetched
