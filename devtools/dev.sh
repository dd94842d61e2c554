#!/bin/sh
# Developer entry point; installs what a fresh Debian 12 machine lacks.
#   devtools/dev.sh sample   build and convert the bundled sample run
#   devtools/dev.sh test     build everything and run the whole test suite
#   devtools/dev.sh asan     the whole suite under ASan + UBSan, leaks too (devtools/sanitize.sh)
#   devtools/dev.sh fuzz     every fuzz target for a minute (devtools/fuzz.sh)
set -eu
cd "$(dirname "$0")/.."
top=$(pwd)

need_pkgs=""
# A program counts as present however it was installed; libraries are asked of dpkg.
want_cmd() { command -v "$1" >/dev/null 2>&1 || need_pkgs="$need_pkgs $2"; }
want_pkg() { dpkg -s "$1" >/dev/null 2>&1 || need_pkgs="$need_pkgs $1"; }

want_cmd g++ g++; want_cmd make make; want_cmd cmake cmake; want_pkg zlib1g-dev; want_pkg libdeflate-dev; want_pkg libgsl-dev; want_cmd pkg-config pkg-config
# The file's compressor: ISA-L where it is installed (libdeflate and zlib for the builds without)
want_pkg libisal-dev
want_pkg libzstd-dev; want_pkg liblz4-dev; want_pkg liblzma-dev
# The campaign's state (campaign.db)
want_pkg libsqlite3-dev
# Canvases: cairo paints, X11 windows, ROOT's Helvetica as Liberation Sans (DejaVu as fallback).
want_pkg libcairo2-dev; want_pkg libx11-dev; want_pkg fonts-liberation; want_pkg fonts-dejavu-core
# the monitoring program's browser view (quindle-spy --http)
want_pkg libmicrohttpd-dev
if [ "${1:-}" = test ]; then
    want_pkg libgtest-dev; want_cmd node nodejs; want_cmd npm npm
    want_cmd python3 python3; want_pkg python3-numpy
    # bench/soak measures time and peak memory with GNU time
    want_cmd /usr/bin/time time
    # a conversion under memcheck: no read of uninitialised memory
    want_cmd valgrind valgrind
    # the campaign's Slurm test runs a one-node cluster of its own
    want_cmd slurmctld slurm-wlm; want_cmd munged munge
    # Pictures and windows under test: PDF pages, a virtual X server and its screenshots.
    want_cmd pdftoppm poppler-utils; want_cmd Xvfb xvfb; want_cmd xwd x11-apps; want_pkg imagemagick
    # the monitoring program's window driven by keys under test
    want_cmd xdotool xdotool
    # its browser view drawn in a headless browser
    want_cmd chromium chromium
    # Runs packed by the usual tools, which the converter must refuse.
    want_cmd gzip gzip; want_cmd bzip2 bzip2; want_cmd xz xz-utils; want_cmd zstd zstd

    # the documentation's JSROOT picture (devtools/pictures/make_pictures.sh) rendered from its SVG
    want_cmd rsvg-convert librsvg2-bin
fi
[ "${1:-}" != asan ] || { want_pkg libgtest-dev; want_cmd node nodejs; }
[ "${1:-}" != fuzz ] || { want_cmd clang++-14 clang-14; want_pkg libclang-rt-14-dev; }
if [ -n "$need_pkgs" ]; then
    echo "Installing:$need_pkgs"
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO=sudo
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -qq
    # shellcheck disable=SC2086
    $SUDO apt-get install -y -qq --no-install-recommends $need_pkgs
fi

case "${1:-}" in
sample)
    make
    ./Quindle "$top/examples/sample_run.orv"
    echo "ROOT file written to: $top/examples/RootFiles/sample_run.root"
    ;;
test)
    # JSROOT for the cross-reading tests, kept inside the build tree.
    if [ ! -f build/jsroot/node_modules/jsroot/package.json ]; then
        mkdir -p build/jsroot
        npm install --prefix build/jsroot --ignore-scripts --no-audit --no-fund jsroot@7 >/dev/null
    fi
    make check
    # The builds without ISA-L (libdeflate) and without either (zlib): their compressor and the
    # conversion tests, each in a folder of its own.
    for variant in no-isal:ROOTLITE_NO_ISAL zlib-only:ROOTLITE_ZLIB_ONLY; do
        dir=build/${variant%%:*}
        cmake -S . -B "$dir" -D"${variant#*:}"=ON -DQUINDLE_BENCH=OFF \
            -DQUINDLE_JSROOT_MAIN="$top/build/jsroot/node_modules/jsroot/modules/main.mjs" >/dev/null
        cmake --build "$dir" -j "$(nproc)" >/dev/null
        (cd "$dir" && ctest -j "$(nproc)" --output-on-failure -R 'Compression|Workers|LargeRecord|Conversion|convert|rootlite|valgrind|DamagedBaskets')
    done
    ;;
asan)
    devtools/sanitize.sh
    ;;
fuzz)
    devtools/fuzz.sh
    ;;
*)
    echo "usage: devtools/dev.sh sample|test|asan|fuzz" >&2
    exit 2
    ;;
esac
