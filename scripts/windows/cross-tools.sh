#!/bin/sh
# Makes $1 a folder of x86_64-w64-mingw32-* commands whose compilers are the POSIX-threads
# ones (std::thread and std::mutex need them), whatever the system's alternatives choose.
set -eu
dir=$1
mkdir -p "$dir"
for tool in gcc g++ ar ranlib nm objcopy objdump strip windres ld as dlltool; do
    target=/usr/bin/x86_64-w64-mingw32-$tool
    case $tool in gcc | g++) target=$target-posix ;; esac
    ln -sf "$target" "$dir/x86_64-w64-mingw32-$tool"
done
