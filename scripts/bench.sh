#!/usr/bin/env bash
# Builds the benchmarks in build-bench/ and runs them: the Google
# Benchmark programs, then the side-by-side comparisons with dialog and with
# cp, rm and less. The build
# is optimised as the one the README installs from (RelWithDebInfo), so
# that the figures are those of the programs users get.
#   scripts/bench.sh [--brief]
# --brief runs each benchmark for a moment and the comparisons for 3 rounds
# (CI does this, to keep them working); the figures of such a run mean little.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh bench

min_time=0.5
rounds=61
tool_rounds=7
tool_size=()
case ${1:-} in
  --brief) min_time=0.01; rounds=3; tool_rounds=3; tool_size=(--brief) ;;
  '') ;;
  *) echo "bench.sh: unknown option '$1'" >&2; exit 2 ;;
esac

build=build-bench
cmake -G Ninja -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWINLIB_BENCH=ON \
  -DWINLIB_TESTS=OFF >/dev/null
ninja -C "$build"
"$build/bench/winlib_bench" --benchmark_min_time="$min_time"
python3 bench/compare_with_dialog.py --build "$build" --runs "$rounds"
python3 bench/compare_with_tools.py --build "$build" --runs "$tool_rounds" ${tool_size[@]+"${tool_size[@]}"}
# A disk image as drive A: its take-out at the start against cp -r of its files.
python3 bench/compare_image_start.py --build "$build" ${1:+--brief}
