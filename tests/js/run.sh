#!/bin/sh
# run.sh NODE JSROOT_MAIN SCRIPT ARGS...: 77 (skipped) when Node or JSROOT is missing,
# a failure instead when QUINDLE_REQUIRE_JSROOT is set (CI).
node=$1; main=$2; shift 2
missing() {
    echo "$1"
    if [ -n "${QUINDLE_REQUIRE_JSROOT:-}" ]; then exit 1; fi
    exit 77
}
if [ -z "$node" ] || [ ! -x "$node" ]; then
    missing "Node.js not found: JSROOT check skipped (devtools/dev.sh test installs it)"
fi
if [ ! -f "$main" ]; then
    missing "JSROOT not found at $main: check skipped (devtools/dev.sh test installs it)"
fi
JSROOT_MAIN=$main exec "$node" "$@"
