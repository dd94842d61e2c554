#!/bin/sh
# devtools/sanitize.sh: the whole test suite built with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-asan. Any report, a leak at exit included, ends the
# program that made it and fails its test. Uses the JSROOT that "devtools/dev.sh test" installs.
set -eu
cd "$(dirname "$0")/.."
top=$(pwd)
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUINDLE_SANITIZE=ON \
      -DQUINDLE_BENCH=OFF \
      -DQUINDLE_JSROOT_MAIN="$top/build/jsroot/node_modules/jsroot/modules/main.mjs" > /dev/null
cmake --build build-asan -j "$jobs"
cd build-asan
# A test that preloads its own read() (to make reads fail) comes before the ASan runtime.
export ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1:detect_stack_use_after_return=1:verify_asan_link_order=0
export LSAN_OPTIONS="suppressions=$top/devtools/lsan.supp"
export UBSAN_OPTIONS=print_stacktrace=1
# Left out: the install checks and the README's commands build a user's programs against
# the libraries with the user's plain compile line, which does not link the sanitizers'
# runtime (the ordinary build runs them).
ctest --output-on-failure -j "$jobs" -E '^(install_.*|readme_commands)$'
