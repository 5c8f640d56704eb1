#!/usr/bin/env bash
# Compiles every Windows branch of a platform layer (src/**/*_win.cpp) with
# MinGW, without linking: the Windows API calls, our headers and Qt's must
# agree even though this machine never builds the Windows program.
set -u
src="${1:?usage: check_windows_sources.sh <src dir> <include dir>...}"
shift
compiler=x86_64-w64-mingw32-g++-posix
command -v "$compiler" >/dev/null || { echo "$compiler is missing: run scripts/setup" >&2; exit 1; }

includes=(-I"$src")
for dir in "$@"; do
    includes+=(-I"$dir")
done

status=0
count=0
while IFS= read -r file; do
    count=$((count + 1))
    # -Wno-attributes: Qt's Linux headers declare exports that MinGW reads as dllimport.
    if ! "$compiler" -std=c++17 -fsyntax-only -Wall -Wno-attributes -Werror -DUNICODE -D_UNICODE \
        "${includes[@]}" "$file"; then
        echo "does not compile for Windows: ${file#$src/}" >&2
        status=1
    fi
done < <(find "$src" -name '*_win.cpp' | sort)

[ "$count" -gt 0 ] || { echo "no *_win.cpp found under $src" >&2; exit 1; }
echo "checked $count Windows sources"
exit $status
