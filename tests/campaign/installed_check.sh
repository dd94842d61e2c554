#!/bin/sh
# installed_check.sh BUILD_DIR SAMPLE: after make install, quindle-campaign sits beside
# Quindle and finds it there by itself.
set -eu
build=$1; sample=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cmake --install "$build" --prefix "$tmp/prefix" > /dev/null
test -x "$tmp/prefix/bin/Quindle"
test -x "$tmp/prefix/bin/quindle-campaign"
mkdir "$tmp/runs"
cp "$sample" "$tmp/runs/sample.orv"
"$tmp/prefix/bin/quindle-campaign" --json "$tmp/runs" > "$tmp/out.json"
grep -q '"status":"converted"' "$tmp/out.json" || { cat "$tmp/out.json"; exit 1; }
test -f "$tmp/runs/RootFiles/sample.root"
"$tmp/prefix/bin/quindle-campaign" --version | grep -q '^quindle-campaign [0-9]'
echo "installed quindle-campaign converts with the installed Quindle"
