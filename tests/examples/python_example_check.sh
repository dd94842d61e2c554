#!/bin/sh
# python_example_check.sh SOURCE_DIR QUINDLE ORVGEN NODE JSROOT_MAIN PYTHON: converts the
# sample, reads its ADC values with JSROOT and checks the Python example's analysis against
# the generator's truth (python_check.py). 77 (skipped) when Node, JSROOT or numpy is
# missing; a failure instead in CI (QUINDLE_REQUIRE_JSROOT set).
set -eu
src=$1; quindle=$2; orvgen=$3; node=$4; jsroot=$5; python=$6
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
if ! "$python" -c "import numpy" 2> /dev/null; then
    echo "numpy not found for $python: Python example not checked (devtools/dev.sh test installs python3-numpy)"
    [ -n "${QUINDLE_REQUIRE_JSROOT:-}" ] && exit 1
    exit 77
fi
"$quindle" "$src/examples/sample_run.orv" "$tmp" > /dev/null 2>&1
mkdir "$tmp/examples"
(cd "$tmp" && "$orvgen" --events 300 --seed 1 --checkpoint-every 100 --truth truth.txt \
    examples/sample_run.orv > /dev/null)
cmp "$tmp/examples/sample_run.orv" "$src/examples/sample_run.orv"
status=0
sh "$src/tests/js/run.sh" "$node" "$jsroot" "$src/tests/js/dump_adc.mjs" \
    "$tmp/RootFiles/sample_run.root" "$tmp/adc.u16" || status=$?
[ "$status" -eq 0 ] || exit "$status"
"$python" "$src/tests/examples/python_check.py" "$src/examples/analyse_run.py" \
    "$tmp/RootFiles/sample_run.root" "$tmp/adc.u16" "$tmp/truth.txt"
