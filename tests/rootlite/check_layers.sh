#!/bin/sh
# check_layers.sh ROOTLITE_DIR: every source of rootlite includes headers of its own floor or
# of floors below it only. The floors and the public headers on each are listed in
# ROOTLITE_DIR/CMakeLists.txt ("# floor NAME: HEADER..." lines, lowest floor first); hist and
# tree share a floor and do not include each other; gpad, above them, draws histograms.
set -eu
dir=$1
floors=$(sed -n 's/^# floor \([a-z]*\):.*/\1/p' "$dir/CMakeLists.txt" | awk '!seen[$0]++')
[ -n "$floors" ] || { echo "no floors listed in $dir/CMakeLists.txt"; exit 1; }
shared="hist tree"

rank() { # floor -> position (the rooms of the shared floor have one)
    r=-1; prev=0
    for f in $floors; do
        room=0
        case " $shared " in *" $f "*) room=1 ;; esac
        [ "$room" -eq 1 ] && [ "$prev" -eq 1 ] || r=$((r + 1))
        prev=$room
        [ "$f" = "$1" ] && { echo "$r"; return; }
    done
    echo -1
}
floor_of() { # included name -> floor
    case $1 in
    */*) echo "${1%%/*}" ;;
    *) sed -n "s/^# floor \([a-z]*\):.* $1\( .*\)*\$/\1/p" "$dir/CMakeLists.txt" | head -1 ;;
    esac
}

status=0
for h in "$dir"/include/*.h; do
    name=$(basename "$h")
    if [ -z "$(floor_of "$name")" ]; then
        echo "include/$name is on no floor: list it in rootlite/CMakeLists.txt"
        status=1
    fi
done
check() { # file, its floor
    own=$(rank "$2")
    grep -o '^#include "[^"]*"' "$1" | sed 's/^#include "\(.*\)"$/\1/' | while read -r inc; do
        f=$(floor_of "$inc")
        r=$(rank "${f:-none}")
        if [ "$r" -lt 0 ]; then
            echo "$1: includes $inc, which is on no floor"
        elif [ "$r" -gt "$own" ] || { [ "$r" -eq "$own" ] && [ "$f" != "$2" ]; }; then
            echo "$1 ($2): includes $inc from $f, above it or beside it"
        fi
    done
}
report=$(
    for f in $floors; do
        [ -d "$dir/src/$f" ] || continue
        for s in "$dir/src/$f"/*; do check "$s" "$f"; done
    done
    for h in "$dir"/include/*.h; do
        f=$(floor_of "$(basename "$h")")
        [ -n "$f" ] && check "$h" "$f"
    done
)
if [ -n "$report" ]; then
    echo "$report"
    status=1
fi
for d in "$dir"/src/*/; do
    d=$(basename "$d")
    [ "$(rank "$d")" -ge 0 ] || { echo "src/$d is on no floor"; status=1; }
done
[ $status -eq 0 ] && echo "floors: $(echo $floors)"
exit $status
