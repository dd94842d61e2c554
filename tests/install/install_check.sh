#!/bin/sh
# install_check.sh SOURCE_DIR BUILD_DIR CXX SAMPLE LINK_FILE: installs into a temporary prefix,
# then builds a user program twice (against the installed tree, and with -IOrvella
# -Irootlite/include from the sources) and runs both on the sample run. LINK_FILE holds the
# outside libraries the archives need, as the build derived them from its targets.
set -eu
src=$1; build=$2; cxx=$3; sample=$4; libs=$(cat "$5")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cmake --install "$build" --prefix "$tmp/prefix" > /dev/null
libdir=$(ls -d "$tmp"/prefix/lib* | head -n 1)
test -x "$tmp/prefix/bin/Quindle"
# The project's programs under names that say whose they are; the headers under one folder.
for prog in quindle-campaign quindle-orvgen quindle-rootinspect quindle-spy quindle-merge; do test -x "$tmp/prefix/bin/$prog"; done
test "$(ls "$tmp/prefix/include")" = quindle
"$cxx" -std=c++17 -I"$tmp/prefix/include/quindle/Orvella" -I"$tmp/prefix/include/quindle/rootlite" \
    "$src/tests/install/user_program.cpp" "$libdir/liborvella.a" "$libdir/librootlite.a" $libs -o "$tmp/installed"
"$tmp/installed" "$sample" "$tmp/installed.root"
cd "$src"
"$cxx" -std=c++17 -IOrvella -Irootlite/include tests/install/user_program.cpp \
    "$build/Orvella/liborvella.a" "$build/rootlite/librootlite.a" $libs -o "$tmp/from_sources"
"$tmp/from_sources" "$sample" "$tmp/from_sources.root"
"$tmp/prefix/bin/quindle-rootinspect" "$tmp/installed.root" > /dev/null
# The library's internals are not installed, and a user's own names do not clash with them.
test ! -e "$tmp/prefix/include/quindle/Orvella/detail"
"$cxx" -std=c++17 -I"$tmp/prefix/include/quindle/Orvella" -I"$tmp/prefix/include/quindle/rootlite" \
    "$src/tests/install/own_names.cpp" "$libdir/liborvella.a" "$libdir/librootlite.a" $libs -o "$tmp/own_names"
"$tmp/own_names" "$sample" > /dev/null
echo "installed and source-tree builds work"
