#!/usr/bin/env bash
# Builds docmenu and runs it in this terminal from the sample documentation
# disk. Drive A: is a copy of examples/docs under build/docs-run, started from
# drive C:, another folder there, so nothing outside build/docs-run is touched.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh build

cmake -G Ninja -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWINLIB_TESTS=OFF >/dev/null
ninja -C build docmenu tindera sample_docs

run=build/docs-run
rm -rf "$run"
mkdir -p "$run/A/DOCS" "$run/C"
cp -r build/examples/docs/. "$run/A/DOCS/"
cd "$run/C"
WINLIB_DRIVES="A=$(cd ../A && pwd),C=$PWD" exec ../A/DOCS/docmenu
