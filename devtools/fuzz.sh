#!/bin/sh
# devtools/fuzz.sh [SECONDS]: builds the libFuzzer targets of fuzz/ with clang in build-fuzz and
# runs them all at once, each for SECONDS (default 60; the slow conversion three times as
# long). Fails when any target finds a crash, a sanitizer report (leaks included), an input
# that takes more than 10 s, memory above 2 GB or a single allocation above 64 MB (512 MB for
# the conversion). Each starts from fuzz/corpus/<target> (seeds and earlier findings, never written);
# what it finds new goes to build-fuzz/work/<target>, a failing input to
# build-fuzz/artifacts/<target>/. Once fixed, add that input to fuzz/corpus/<target>/: the
# ordinary test suite replays it from then on.
set -eu
cd "$(dirname "$0")/.."
secs=${1:-60}
cxx=${QUINDLE_FUZZ_CXX:-clang++-14}
b=build-fuzz
jobs=$(nproc 2>/dev/null || echo 2)
targets="reader convert load_pedestals load_gain load_masking chanlist decode_header rootfile"

cmake -S . -B "$b" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DQUINDLE_FUZZ=ON -DQUINDLE_TESTS=OFF -DQUINDLE_BENCH=OFF > /dev/null
cmake --build "$b" -j "$jobs" $(for t in $targets; do printf ' --target fuzz_%s' "$t"; done)

rm -rf "$b/work" "$b/artifacts" "$b/logs" "$b/tmp"
mkdir -p "$b/logs" "$b/tmp"
# The targets' scratch folders, removed below whatever happens.
trap 'rm -rf "$b/tmp"' EXIT INT TERM

pids=""
for t in $targets; do
    mkdir -p "$b/work/$t" "$b/artifacts/$t"
    seeds="fuzz/corpus/$t"
    # The largest single allocation allowed (MB): a few times what the target needs, so that
    # an input which makes the library allocate far beyond its size is a finding.
    max_len=4096 malloc=64 time=$secs
    case $t in
    reader) max_len=20000 ;;
    # A record of 20 kB may hold a few hundred MB of ZSTD-compressed zeros.
    rootfile) max_len=20000 malloc=512 ;;
    # The conversion is by far the slowest target; it gets three times as long.
    convert) max_len=8192 malloc=512 time=$((secs * 3)) seeds="$seeds fuzz/corpus/reader" ;;
    esac
    mkdir -p "fuzz/corpus/$t"
    # shellcheck disable=SC2086
    TMPDIR="$(pwd)/$b/tmp" timeout -k 10 $((time + 120)) "$b/fuzz/fuzz_$t" \
        -max_total_time="$time" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb="$malloc" \
        -max_len="$max_len" \
        -print_final_stats=1 -artifact_prefix="$b/artifacts/$t/" \
        "$b/work/$t" $seeds > "$b/logs/$t.log" 2>&1 &
    pids="$pids $!"
done

failed=0
set -- $pids
for t in $targets; do
    status=0
    wait "$1" || status=$?
    shift
    runs=$(sed -n 's/^Done \([0-9]*\) runs.*/\1/p' "$b/logs/$t.log" | tail -n 1)
    found=$(ls "$b/work/$t" | wc -l)
    if [ "$status" -eq 0 ]; then
        printf 'fuzz %-15s %10s executions, %4s new inputs: ok\n' "$t" "${runs:-?}" "$found"
    else
        failed=1
        printf 'fuzz %-15s %10s executions: FAILED (status %s), log %s\n' "$t" "${runs:-?}" \
            "$status" "$b/logs/$t.log"
        grep -E 'ERROR|SUMMARY|invariant|Test unit written' "$b/logs/$t.log" | head -n 10 || true
    fi
done
exit "$failed"
