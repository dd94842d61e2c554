#!/bin/sh
# check_facts.sh HEADER ROOTINSPECT REFDIR: runs, inside REFDIR, every "// $ rootinspect ..."
# command line of HEADER and checks that the lines below each command are exactly its
# output. Prints the difference and exits 1 when a group no longer regenerates.
set -eu
set -f # the commands' words are file, class and key names, never patterns
header=$1; inspect=$(cd "$(dirname "$2")" && pwd)/$(basename "$2"); refdir=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
rebuilt=$tmp/rebuilt.h
: > "$rebuilt"
skip=0; groups=0
while IFS= read -r line; do
    if [ "$skip" -gt 0 ]; then
        skip=$((skip - 1))
        continue
    fi
    printf '%s\n' "$line" >> "$rebuilt"
    case ${line#"${line%%[! ]*}"} in # leading blanks removed
    '// $ rootinspect '*)
        # shellcheck disable=SC2086
        set -- ${line#*// \$ rootinspect }
        if ! (cd "$refdir" && "$inspect" "$@") > "$tmp/out"; then
            echo "check_facts: rootinspect $* failed" >&2
            exit 1
        fi
        cat "$tmp/out" >> "$rebuilt"
        skip=$(wc -l < "$tmp/out")
        groups=$((groups + 1))
        ;;
    esac
done < "$header"
if [ "$groups" -eq 0 ]; then
    echo "check_facts: no rootinspect command in $header" >&2
    exit 1
fi
if ! diff -u "$header" "$rebuilt"; then
    echo "check_facts: the facts above differ from what rootinspect prints" >&2
    exit 1
fi
echo "$groups groups of facts regenerate identically"
