#!/usr/bin/env bash
# scripts/check-includes.sh on small trees: a tree that follows the table
# passes; each planted wrong include fails it with its file and line.
set -uo pipefail
check="$1/scripts/check-includes.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# A tree that follows the table: faces of base, dos and machine, a dos
# internal header, and the window library on the machine's face.
good_tree() {
  rm -rf "$work/tree"
  mkdir -p "$work/tree"/{platform/base,platform/dos,platform/machine,winlib}
  cd "$work/tree" || exit 1
  printf '#pragma once\n#include <unistd.h>\n' >platform/base/base.h
  printf '#pragma once\n#include "platform/base/base.h"\n' >platform/dos/dos_files.h
  printf '#pragma once\n#include "platform/dos/dos_files.h"\n' >platform/dos/dos_inside.h
  printf '#include "platform/dos/dos_inside.h"\n#include <sys/stat.h>\n' >platform/dos/dos_find.cpp
  printf '#pragma once\n#include "platform/dos/dos_files.h"\n' >platform/machine/machine.h
  printf '#include <string>\n#include "platform/machine/machine.h"\n' >winlib/print_at.cpp
}

good_tree
if ! out=$(bash "$check" "$work/tree" 2>&1); then
  echo "FAIL: a tree that follows the table is refused:"
  echo "$out"
  failures=$((failures + 1))
fi

# file | line to append | what the report must say
cases='
platform/dos/dos_find.cpp|#include "platform/machine/machine.h"|platform/dos/dos_find.cpp:3: "platform/machine/machine.h": platform/dos/ may not include platform/machine/
platform/machine/machine.cpp|#include "platform/dos/dos_inside.h"|platform/machine/machine.cpp:1: "platform/dos/dos_inside.h": platform/dos/ is reached through its face, platform/dos/dos_files.h
winlib/print_at.cpp|#include "platform/base/clock.h"|winlib/print_at.cpp:3: "platform/base/clock.h": outside the platform only the faces are included; platform/base/base.h
winlib/print_at.cpp|#include "platform/dos/dos_inside.h"|winlib/print_at.cpp:3: "platform/dos/dos_inside.h": outside the platform only the faces are included
winlib/print_at.cpp|#include <unistd.h>|winlib/print_at.cpp:3: <unistd.h>: only platform/ includes system headers
winlib/print_at.cpp|#include "install/script_reader.h"|winlib/print_at.cpp:3: "install/script_reader.h": winlib/ may not include install/
platform/dos/dos_find.cpp|#include <curses.h>|platform/dos/dos_find.cpp:3: <curses.h>: only platform/terminal/ includes curses
platform/base/clock.h|#include "platform/dos/dos_files.h"|platform/base/clock.h:1: "platform/dos/dos_files.h": platform/base/ may not include platform/dos/
platform/dos/dos_find.cpp|#include "winlib/window_manager.h"|platform/dos/dos_find.cpp:3: "winlib/window_manager.h": the platform includes nothing of the layers above it
platform/dos/dos_find.cpp|#include "platform/dos/dos_testing.h"|platform/dos/dos_find.cpp:3: "platform/dos/dos_testing.h": a testing face is included by tests only
platform/stray.cpp|int x;|platform/stray.cpp:1: a source file at the top level of platform/
platform/extra/thing.cpp|int x;|platform/extra/thing.cpp:1: platform/extra/ is no floor of the platform
'
while IFS='|' read -r file line expected; do
  [ -n "$file" ] || continue
  good_tree
  mkdir -p "$(dirname "$file")"
  printf '%s\n' "$line" >>"$file"
  out=$(bash "$check" "$work/tree" 2>&1)
  status=$?
  if [ "$status" -ne 1 ] || [[ $out != *"$expected"* ]]; then
    echo "FAIL: planting '$line' in $file gave status $status and:"
    echo "${out:-(nothing)}"
    echo "  expected: $expected"
    failures=$((failures + 1))
  fi
done <<<"$cases"

[ "$failures" -eq 0 ] || exit 1
echo "include check: every case as expected"
