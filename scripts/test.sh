#!/usr/bin/env bash
# Builds everything from scratch and runs every test.
#   scripts/test.sh              normal build in build-test/
#   scripts/test.sh --sanitize   AddressSanitizer + UndefinedBehaviorSanitizer in build-asan/
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh test

build=build-test
flags=(-DWINLIB_SANITIZE=OFF)
if [ "${1:-}" = "--sanitize" ]; then
  build=build-asan
  flags=(-DWINLIB_SANITIZE=ON)
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
  export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
fi
rm -rf "$build"
cmake -G Ninja -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug "${flags[@]}"
ninja -C "$build"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
