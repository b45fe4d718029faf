#!/usr/bin/env bash
# Builds the installer and runs it in this terminal on the sample distribution
# disk. The drives live in a scratch folder: A: is a fresh copy of
# examples/disk, C: the hard disk, kept from one run to the next so that a
# second run can deinstall what the first installed. --fresh empties C: first.
# Nothing outside build/sample-run is touched.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh build

cmake -G Ninja -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWINLIB_TESTS=OFF >/dev/null
ninja -C build install_program sample_disk

run=build/sample-run
if [ "${1:-}" = --fresh ]; then rm -rf "$run/C"; fi
rm -rf "$run/A"
mkdir -p "$run/A" "$run/C"
cp -r build/examples/disk/. "$run/A/"
cd "$run/A"
WINLIB_DRIVES="A=$PWD,C=$(cd ../C && pwd)" exec ../../bin/install
