#!/bin/sh
# make_pictures.sh OUTDIR [BUILD_DIR]: the three pictures of docs/images, made again:
# spy_display.png and pedestals_noise.png by quindle_pictures, and cairo_and_jsroot.png, the
# same canvas drawn by rootlite (left) and by JSROOT's makeSVG from the file rootlite wrote
# (right, rendered by rsvg-convert). Needs Node.js with JSROOT in BUILD_DIR/jsroot, or
# JSROOT_MAIN naming its main module (devtools/dev.sh test installs both), and librsvg2-bin.
# Look at them before replacing the copies.
set -eu
out=$1
build=${2:-$(dirname "$0")/../../build}
build=$(cd "$build" && pwd)
pictures=$build/devtools/pictures/quindle_pictures
jsroot=${JSROOT_MAIN:-$build/jsroot/node_modules/jsroot/modules/main.mjs}
node=$(command -v node || command -v nodejs || true)
# 77 (a test's "skipped") without them, unless QUINDLE_REQUIRE_JSROOT is set (CI).
[ -n "$node" ] && [ -f "$jsroot" ] || {
    echo "make_pictures: needs Node.js and JSROOT ($jsroot)" >&2
    [ -z "${QUINDLE_REQUIRE_JSROOT:-}" ] || exit 1
    exit 77
}
command -v rsvg-convert > /dev/null || { echo "make_pictures: needs rsvg-convert (librsvg2-bin)" >&2; exit 1; }
mkdir -p "$out"
"$pictures" "$out"
"$node" "$(dirname "$0")/jsroot_pair.mjs" "$jsroot" "$out/pair.root" "$out/jsroot_pair.svg"
rsvg-convert --background-color=white -o "$out/jsroot_pair.png" "$out/jsroot_pair.svg"
"$pictures" --side-by-side "$out/cairo_pair.png" "$out/jsroot_pair.png" "$out/cairo_and_jsroot.png"
rm -f "$out/pair.root" "$out/jsroot_pair.svg" "$out/cairo_pair.png" "$out/jsroot_pair.png" "$out/pedestals.txt"
ls "$out"
