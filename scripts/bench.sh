#!/usr/bin/env bash
# Builds the benchmarks in build-bench/ and runs them: the Google
# Benchmark programs, then the side-by-side comparison with dialog. The build
# is optimised as the one the README installs from (RelWithDebInfo), so
# that the figures are those of the programs users get.
#   scripts/bench.sh [--brief]
# --brief runs each benchmark for a moment and the comparison for 3 rounds
# (CI does this, to keep them working); the figures of such a run mean little.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

min_time=0.5
rounds=61
case ${1:-} in
  --brief) min_time=0.01; rounds=3 ;;
  '') ;;
  *) echo "bench.sh: unknown option '$1'" >&2; exit 2 ;;
esac

build=build-bench
cmake -G Ninja -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWINLIB_BENCH=ON \
  -DWINLIB_TESTS=OFF >/dev/null
ninja -C "$build"
"$build/bench/winlib_bench" --benchmark_min_time="$min_time"
python3 bench/compare_with_dialog.py --build "$build" --runs "$rounds"
# A disk image as drive A: its take-out at the start against cp -r of its files.
python3 bench/compare_image_start.py --build "$build" ${1:+--brief}
