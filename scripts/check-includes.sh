#!/usr/bin/env bash
# Checks every #include of the program code against the table of floors:
# which folder of platform/ may include which, that a folder is reached only
# through its face (the one header named in the table), that a floor's
# testing face (<name>_testing.h) is left to the tests, and that only the
# platform includes system headers beyond the C++ standard library (curses
# only in terminal/, ALSA only in devices/). Prints FILE:LINE: what is wrong
# for each wrong include and exits 1; exits 0 when all follow the table.
#   scripts/check-includes.sh [ROOT]     ROOT: the source tree (default: this one)
# Tests, benchmarks and fuzz targets are not checked: a test may look inside
# the floor it tests.
set -euo pipefail
root="${1:-$(dirname "$0")/..}"
cd "$root"

# folder    face                   may include (besides itself)
table='
base        base.h
console     console.h              base
terminal    terminal_backend.h     console base
dos         dos_files.h            base
shell       command_interpreter.h  dos console base
devices     devices.h              base
emulator    emulator.h             dos console devices base
machine     machine.h              base console terminal dos shell devices emulator
'
# The layers above the platform: each may include the faces of the platform
# and the folders named here.
above='
winlib      platform
install     platform winlib
docmenu     platform winlib
reader      platform winlib
tools       platform winlib install
examples    platform winlib
'

declare -A face uses
while read -r folder f rest; do
  [ -n "${folder:-}" ] || continue
  face[$folder]=$f
  uses[$folder]=" $rest "
done <<<"$table"
declare -A layer_uses
while read -r layer rest; do
  [ -n "${layer:-}" ] || continue
  layer_uses[$layer]=" $rest "
done <<<"$above"

failed=0
say() {
  echo "$1: $2"
  failed=1
}

# include_line FILE LINE TEXT: the include target of TEXT, kind in $kind
# ("quote" or "system") and the name in $name; false if no include.
parse_include() {
  local text=$1
  if [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
    kind=quote
    name=${BASH_REMATCH[1]}
  elif [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<([^\>]+)\> ]]; then
    kind=system
    name=${BASH_REMATCH[1]}
  else
    return 1
  fi
}

is_curses() { [[ $1 =~ ^(n?curses(w)?/|curses\.h$|ncurses\.h$|term\.h$|termcap\.h$|panel\.h$|menu\.h$|form\.h$) ]]; }
is_alsa() { [[ $1 == alsa/* ]]; }

check_platform_file() {
  local file=$1 folder=$2 n=0 line
  while IFS= read -r line || [ -n "$line" ]; do
    n=$((n + 1))
    parse_include "$line" || continue
    if [ "$kind" = system ]; then
      if is_curses "$name" && [ "$folder" != terminal ]; then
        say "$file:$n" "<$name>: only platform/terminal/ includes curses"
      elif is_alsa "$name" && [ "$folder" != devices ]; then
        say "$file:$n" "<$name>: only platform/devices/ includes ALSA"
      fi
      continue
    fi
    if [[ $name != platform/* ]]; then
      say "$file:$n" "\"$name\": the platform includes nothing of the layers above it"
      continue
    fi
    local rest=${name#platform/}
    if [[ $rest != */* ]]; then
      say "$file:$n" "\"$name\": the platform has no headers at its top level"
      continue
    fi
    # A floor's testing face (<name>_testing.h) is for the tests and its own
    # implementation only.
    if [[ $rest == *_testing.h && $file != "platform/${rest%.h}.cpp" ]]; then
      say "$file:$n" "\"$name\": a testing face is included by tests only"
      continue
    fi
    local to=${rest%%/*} header=${rest#*/}
    [ "$to" = "$folder" ] && continue
    if [ -z "${face[$to]:-}" ]; then
      say "$file:$n" "\"$name\": platform/$to/ is no floor of the platform"
    elif [[ ${uses[$folder]} != *" $to "* ]]; then
      say "$file:$n" "\"$name\": platform/$folder/ may not include platform/$to/ (it may include:${uses[$folder]% })"
    elif [ "$header" != "${face[$to]}" ]; then
      say "$file:$n" "\"$name\": platform/$to/ is reached through its face, platform/$to/${face[$to]}"
    fi
  done <"$file"
}

check_layer_file() {
  local file=$1 layer=$2 n=0 line
  while IFS= read -r line || [ -n "$line" ]; do
    n=$((n + 1))
    parse_include "$line" || continue
    if [ "$kind" = system ]; then
      # Above the platform only the C++ standard library: no POSIX, termios,
      # curses or ALSA headers.
      if [[ $name == *.h || $name == */* ]]; then
        say "$file:$n" "<$name>: only platform/ includes system headers"
      fi
      continue
    fi
    local to=${name%%/*}
    [ "$to" = "$layer" ] && continue
    if [ "$to" = platform ]; then
      local rest=${name#platform/}
      local floor=${rest%%/*} header=${rest#*/}
      if [[ $rest != */* || -z "${face[$floor]:-}" || "$header" != "${face[$floor]}" ]]; then
        if [[ $rest == */* && -n "${face[$floor]:-}" ]]; then
          say "$file:$n" "\"$name\": outside the platform only the faces are included; platform/$floor/${face[$floor]}"
        else
          say "$file:$n" "\"$name\": no face of the platform"
        fi
      fi
    elif [[ ${layer_uses[$layer]} != *" $to "* ]]; then
      say "$file:$n" "\"$name\": $layer/ may not include $to/ (it may include:${layer_uses[$layer]% })"
    fi
  done <"$file"
}

sources() { find "$@" -type f \( -name '*.h' -o -name '*.cpp' \) 2>/dev/null | LC_ALL=C sort; }

if [ -d platform ]; then
  while IFS= read -r file; do
    rel=${file#platform/}
    if [[ $rel != */* ]]; then
      say "$file:1" "a source file at the top level of platform/; it belongs in a floor's folder"
      continue
    fi
    folder=${rel%%/*}
    if [ -z "${face[$folder]:-}" ]; then
      say "$file:1" "platform/$folder/ is no floor of the platform (scripts/check-includes.sh lists them)"
      continue
    fi
    check_platform_file "$file" "$folder"
  done < <(sources platform)
fi

for layer in "${!layer_uses[@]}"; do
  [ -d "$layer" ] || continue
  while IFS= read -r file; do
    check_layer_file "$file" "$layer"
  done < <(sources "$layer")
done

exit "$failed"
