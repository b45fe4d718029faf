#!/usr/bin/env bash
# Builds the installer and runs it in this terminal on the sample distribution
# disk. The drives live in a scratch folder: A: is a copy of examples/disk,
# C: an empty hard disk, so nothing outside build/sample-run is touched.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

cmake -G Ninja -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWINLIB_TESTS=OFF >/dev/null
ninja -C build install_program sample_disk

run=build/sample-run
rm -rf "$run"
mkdir -p "$run/A" "$run/C"
cp -r build/examples/disk/. "$run/A/"
cd "$run/A"
WINLIB_DRIVES="A=$PWD,C=$(cd ../C && pwd)" exec ../../bin/install
