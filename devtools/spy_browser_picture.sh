#!/bin/sh
# spy_browser_picture.sh BUILD_DIR OUT.png: the picture of quindle-spy's browser view in
# docs/display.md: a generated run of 5,000 events run through with --http on a free port of
# 127.0.0.1, its monitoring page taken by headless Chromium; the program is stopped by its
# process id. Needs chromium.
set -eu
build=$(cd "$1" && pwd)
out=$(realpath "$2")
tmp=$(mktemp -d)
spy=
cleanup() {
    [ -z "$spy" ] || { kill "$spy" 2> /dev/null && wait "$spy"; } || true
    rm -rf "$tmp"
}
trap cleanup EXIT
"$build/quindle-orvgen" --events 5000 --seed 3 "$tmp/run.orv" > /dev/null
(cd "$tmp" && exec "$build/quindle-spy" -b -r 0 --http 0 -o spy.root run.orv < /dev/null 2> spy.err) &
spy=$!
port=
for _ in $(seq 200); do
    port=$(sed -n 's|.*http://127\.0\.0\.1:\([0-9]*\)/.*|\1|p' "$tmp/spy.err")
    grep -q "end of the run" "$tmp/spy.err" && [ -n "$port" ] && break
    sleep 0.05
done
[ -n "$port" ] || { cat "$tmp/spy.err" >&2; exit 1; }
sleep 1.5 # the snapshot of the whole run
chromium --headless --no-sandbox --disable-gpu --no-first-run --user-data-dir="$tmp/profile" \
    --window-size=1200,780 --virtual-time-budget=5000 --screenshot="$out" \
    "http://127.0.0.1:$port/monitor.htm" > /dev/null 2>&1
