#!/bin/sh
# Developer entry point; installs what a fresh Debian 12 machine lacks.
#   tools/dev.sh sample   build and convert the bundled sample run
#   tools/dev.sh test     build everything and run the whole test suite
set -eu
cd "$(dirname "$0")/.."
top=$(pwd)

need_pkgs=""
have() { command -v "$1" >/dev/null 2>&1; }
want() { dpkg -s "$1" >/dev/null 2>&1 || need_pkgs="$need_pkgs $1"; }

want g++; want make; want cmake; want zlib1g-dev
if [ "${1:-}" = test ]; then
    want libgtest-dev; want nodejs; want npm
fi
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
    ;;
*)
    echo "usage: tools/dev.sh sample|test" >&2
    exit 2
    ;;
esac
