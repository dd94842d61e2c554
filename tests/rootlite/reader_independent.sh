#!/bin/sh
# reader_independent.sh READER_DIR: the inspector's reader (the tests' second opinion on every
# file) includes only its own headers and the system's, and links nothing of rootlite's; then
# the same check must refuse a copy of the reader given one include of rootlite's.
set -eu
check() { # dir: prints what ties it to rootlite
    for f in "$1"/*.h "$1"/*.cpp; do
        grep -o '^#include "[^"]*"' "$f" | sed 's/^#include "\(.*\)"$/\1/' | while read -r inc; do
            [ -f "$1/$inc" ] || echo "$f: includes $inc, which is not the reader's own"
        done
    done
    if grep -n 'rootlite' "$1/CMakeLists.txt" | grep -v '^[0-9]*:#'; then
        echo "$1/CMakeLists.txt: names rootlite"
    fi
}
report=$(check "$1")
if [ -n "$report" ]; then
    echo "$report"
    exit 1
fi
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
cp -r "$1" "$tmp/r"
printf '#include "record/Key.h"\n' >> "$tmp/r/RootFileReader.cpp"
if [ -z "$(check "$tmp/r")" ]; then
    echo "an include of rootlite's in the reader was not refused"
    exit 1
fi
echo "the reader is independent of rootlite"
