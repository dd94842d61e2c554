#!/bin/sh
# soak.sh [BUILD_DIR [WORK_DIR [EVENTS]]]: a long run end to end. Generates a run of EVENTS
# events (default 10,000,000: about 6 GB), converts it with the real Quindle into a ROOT file
# above 2 GiB (the 64-bit layout), reads it back with JSROOT (first and last entries against
# the run's own bytes, histogram totals against the event count), prints time and peak memory,
# and removes the big files. Not a unit test: it needs about 10 GB of disk and a few minutes.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
work=${2:-${TMPDIR:-/tmp}}
events=${3:-10000000}
build=$(cd "$build" && pwd)
dir=$(mktemp -d "$work/quindle-soak-XXXXXX")
trap 'rm -rf "$dir"' EXIT INT TERM
node=$(command -v node || command -v nodejs || true)
jsroot=$build/jsroot/node_modules/jsroot/modules/main.mjs
[ -n "$node" ] && [ -f "$jsroot" ] || { echo "needs Node.js and JSROOT in $build/jsroot (devtools/dev.sh test)"; exit 1; }

echo "cores: $(nproc)"
run=$dir/soak.orv
/usr/bin/time -f "generate: %e s, peak %M kB" \
    "$build/quindle-orvgen" --events "$events" --seed 11 --no-run-blocks "$run"
ls -l "$run"
/usr/bin/time -f "convert: %e s wall, %U s user, peak %M kB" -o "$dir/time.txt" \
    "$build/Quindle" "$run" > "$dir/quindle.out" 2> "$dir/quindle.err"
cat "$dir/time.txt"
tail -n 1 "$dir/quindle.err"
root=$dir/RootFiles/soak.root
size=$(stat -c %s "$root")
echo "ROOT file: $size bytes"
[ "$size" -gt 2147483648 ] || { echo "FAIL: the ROOT file is not above 2 GiB"; exit 1; }
/usr/bin/time -f "JSROOT check: %e s, peak %M kB" \
    "$node" "$here/check_soak.mjs" "$jsroot" "$root" "$run" "$events"
