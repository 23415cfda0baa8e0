#!/bin/sh
# deploy.sh BUILD QT DEST: lays out the application of the Windows build BUILD in DEST, with
# the DLLs it needs from Qt's installation QT and MinGW's runtime, found by walking the
# imports, and Qt's Windows platform and style plugins; everything stripped.
set -eu
build=$1
qt=$2
dest=$3
objdump=x86_64-w64-mingw32-objdump
runtime=$qt/bin
for dll in libstdc++-6.dll libwinpthread-1.dll; do
    runtime="$runtime $(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name="$dll")")"
done
rm -rf "$dest"
mkdir -p "$dest/platforms" "$dest/styles"
cp "$(cat "$build/patchdeck-exe.txt")" "$dest/"
cp "$qt/plugins/platforms/qwindows.dll" "$dest/platforms/"
cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$dest/styles/"
# Copies each DLL the given files import that is not Windows' own, then those DLLs' imports.
pending=$(find "$dest" -name '*.exe' -o -name '*.dll')
while [ -n "$pending" ]; do
    next=""
    for file in $pending; do
        for dll in $("$objdump" -p "$file" | sed -n 's/^\s*DLL Name: //p'); do
            [ -e "$dest/$dll" ] && continue
            for dir in $runtime; do
                if [ -e "$dir/$dll" ]; then
                    cp "$dir/$dll" "$dest/"
                    next="$next $dest/$dll"
                    break
                fi
            done
        done
    done
    pending=$next
done
find "$dest" \( -name '*.exe' -o -name '*.dll' \) -exec x86_64-w64-mingw32-strip --strip-all {} +
