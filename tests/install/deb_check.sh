#!/bin/sh
# deb_check.sh SOURCE_DIR BUILD_DIR SAMPLE VERSION EVENTS: "make deb" into a temporary folder,
# then the package's fields, its files and its dependencies, and the unpacked tree at work:
# its Quindle and quindle-campaign convert the sample, its quindle-rootinspect reads the
# result, and the external example project builds against it with CMake and with pkg-config.
# Nothing is installed on the machine: dpkg-deb -x unpacks into the temporary folder.
set -eu
src=$1; build=$(cd "$2" && pwd); sample=$3; version=$4; events=$5
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "deb_check: $*" >&2; exit 1; }
want="Quindle $version: $events events, "

make -s -C "$src" deb BUILD="$build" DEBDIR="$tmp/deb" > "$tmp/deb.log" 2>&1 ||
    { cat "$tmp/deb.log"; fail "make deb failed"; }
set -- "$tmp"/deb/quindle_*.deb
[ $# -eq 1 ] && [ -f "$1" ] || fail "not one package in $tmp/deb: $*"
deb=$1
[ "$(dpkg-deb -f "$deb" Package)" = quindle ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version-1" ] || fail "version $(dpkg-deb -f "$deb" Version)"
[ "$(dpkg-deb -f "$deb" Architecture)" = "$(dpkg --print-architecture)" ] || fail "architecture"

# What it installs; the headers' plain names only under /usr/include/quindle.
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' > "$tmp/files"
for f in /usr/bin/Quindle /usr/bin/quindle-campaign /usr/bin/quindle-orvgen \
    /usr/bin/quindle-rootinspect /usr/bin/quindle-spy /usr/bin/quindle-merge /usr/lib/liborvella.a /usr/lib/librootlite.a \
    /usr/lib/pkgconfig/quindle.pc /usr/lib/cmake/Quindle/QuindleConfig.cmake \
    /usr/lib/cmake/Quindle/QuindleConfigVersion.cmake /usr/lib/cmake/Quindle/QuindleTargets.cmake \
    /usr/include/quindle/Orvella/AsciiRoot.h /usr/include/quindle/Orvella/utils.h \
    /usr/include/quindle/Orvella/Hit.h /usr/include/quindle/Orvella/QuindleVersion.h \
    /usr/include/quindle/rootlite/TFile.h /usr/share/doc/quindle/README.md; do
    grep -qx "$f" "$tmp/files" || fail "$f is not in the package"
done
top=$(grep '^/usr/include/[^/]*/*$' "$tmp/files" | grep -vx '/usr/include/' || true)
[ "$top" = /usr/include/quindle/ ] || fail "at the top of /usr/include: $top"
! grep -q '/detail/' "$tmp/files" || fail "the library's internal headers are packaged"

# Dependencies, found here independently of the package's own list: the Debian package of
# every shared library a program needs, and the development package of every pkg-config
# module quindle.pc requires. Each name must be in Depends and be a package of this system.
dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//' | sort -u > "$tmp/depends"
owner() { # the package holding a file, /usr-merged or not
    { dpkg -S "$1" 2>/dev/null || dpkg -S "/usr$1" 2>/dev/null || dpkg -S "${1#/usr}" 2>/dev/null; } |
        head -n 1 | sed 's/[:,].*//'
}
dpkg-deb -x "$deb" "$tmp/root"
for prog in "$tmp"/root/usr/bin/*; do
    objdump -p "$prog" | awk '$1 == "NEEDED" {print $2}'
done | sort -u > "$tmp/needed"
[ -s "$tmp/needed" ] || fail "no shared library named by the programs"
while read -r lib; do
    path=$(ldconfig -p | awk -v n="$lib" '$1 == n {print $NF; exit}')
    [ -n "$path" ] || fail "$lib not found by ldconfig"
    pkg=$(owner "$path")
    [ -n "$pkg" ] || fail "no package holds $path"
    grep -qx "$pkg" "$tmp/depends" || fail "$lib comes from $pkg, which Depends lacks"
done < "$tmp/needed"
requires=$(sed -n 's/^Requires: *//p' "$tmp/root/usr/lib/pkgconfig/quindle.pc")
[ -n "$requires" ] || fail "quindle.pc requires nothing"
for module in $requires; do
    pc=$(pkg-config --variable=pcfiledir "$module")/$module.pc
    pkg=$(owner "$pc")
    [ -n "$pkg" ] || fail "no package holds $pc"
    grep -qx "$pkg" "$tmp/depends" || fail "pkg-config module $module comes from $pkg, which Depends lacks"
done
while read -r pkg; do
    dpkg-query -W "$pkg" > /dev/null 2>&1 || fail "Depends names $pkg, no package of this system"
done < "$tmp/depends"

# The unpacked programs at work.
usr=$tmp/root/usr
mkdir -p "$tmp/runs"
cp "$sample" "$tmp/runs/run_1.orv"
"$usr/bin/Quindle" "$tmp/runs/run_1.orv" > "$tmp/quindle.out" 2> "$tmp/quindle.err" ||
    { cat "$tmp/quindle.err"; fail "the packaged Quindle failed"; }
"$usr/bin/quindle-rootinspect" --keys "$tmp/runs/RootFiles/run_1.root" | grep -q '^EventInfo;1' ||
    fail "quindle-rootinspect does not list EventInfo"
cp "$sample" "$tmp/runs/run_2.orv"
"$usr/bin/quindle-campaign" "$tmp/runs" > "$tmp/campaign.out" 2>&1 ||
    { cat "$tmp/campaign.out"; fail "the packaged quindle-campaign failed"; }
test -s "$tmp/runs/RootFiles/run_2.root" || fail "the campaign wrote no run_2.root"
"$usr/bin/quindle-orvgen" --events 3 "$tmp/three.orv" > /dev/null
"$usr/bin/Quindle" "$tmp/three.orv" > /dev/null 2>&1 || fail "Quindle on quindle-orvgen's run"

# The external example against the unpacked tree, with CMake and with pkg-config.
cmake -S "$src/examples/external" -B "$tmp/cmake" -DCMAKE_PREFIX_PATH="$usr" > "$tmp/cmake.log" 2>&1 ||
    { cat "$tmp/cmake.log"; fail "find_package(Quindle) in the unpacked tree"; }
cmake --build "$tmp/cmake" > "$tmp/build.log" 2>&1 || { cat "$tmp/build.log"; fail "CMake build"; }
"$tmp/cmake/run_summary" "$sample" "$tmp/cmake.root" > "$tmp/cmake.out"
grep -q "^$want" "$tmp/cmake.out" || { cat "$tmp/cmake.out"; fail "CMake build: not '$want'"; }
flags=$(PKG_CONFIG_PATH="$usr/lib/pkgconfig" pkg-config --cflags --libs quindle)
# shellcheck disable=SC2086
c++ -std=c++17 "$src/examples/external/run_summary.cpp" $flags -o "$tmp/pc_summary"
"$tmp/pc_summary" "$sample" "$tmp/pc.root" > "$tmp/pc.out"
cmp "$tmp/cmake.out" "$tmp/pc.out"
echo "package $(basename "$deb"): files, dependencies and the unpacked tree work"
