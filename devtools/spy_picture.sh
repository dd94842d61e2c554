#!/bin/sh
# spy_picture.sh BUILD_DIR OUT.png: the picture of quindle-spy's window in docs/display.md,
# taken from an Xvfb of its own (stopped by its process id): a generated run of 5,000 events
# run through, then event 4321 and the next one with clusters shown. Needs Xvfb, xdotool,
# xwd (x11-apps) and ImageMagick.
set -eu
build=$(cd "$1" && pwd)
out=$2
tmp=$(mktemp -d)
xvfb=
spy=
cleanup() {
    [ -z "$spy" ] || kill "$spy" 2> /dev/null || true
    [ -z "$xvfb" ] || kill "$xvfb" 2> /dev/null || true
    rm -rf "$tmp"
}
trap cleanup EXIT
"$build/quindle-orvgen" --events 5000 --seed 3 "$tmp/run.orv" > /dev/null
exec 3> "$tmp/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 2> /dev/null &
xvfb=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.05; done
export DISPLAY=":$(cat "$tmp/display")"
mkfifo "$tmp/commands"
(cd "$tmp" && "$build/quindle-spy" -o spy.root run.orv < commands > /dev/null 2>&1) &
spy=$!
exec 4> "$tmp/commands"
printf 'run\n' >&4
sleep 1
printf 'pause\ngoto 4321\nclusters on\nnext\n' >&4
sleep 1
win=$(xdotool search --name 'Quindle spy' | head -1)
xwd -silent -id "$win" | convert xwd:- "$out"
printf 'quit\n' >&4
exec 4>&-
wait "$spy" || true
spy=
