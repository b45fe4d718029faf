#!/usr/bin/env bash
# Installs the Debian packages a script needs, when missing. Each script
# names what it does; each need takes in the ones before it:
#   build  compile the programs and the tools (scripts/try-sample.sh, try-docs.sh)
#   test   the tests: their libraries, the terminal emulator, the DOS test
#          programs' assemblers, the disk image tools, lintian, dosbox to
#          compare the DOS programs with (scripts/test.sh)
#   fuzz   the libFuzzer targets with clang (scripts/fuzz.sh)
#   bench  the benchmarks and what they are compared with (scripts/bench.sh)
#   scripts/install-deps.sh [build|test|fuzz|bench]...   (default: all of them)
set -euo pipefail

build=(g++ cmake ninja-build pkg-config libncurses-dev libasound2-dev libunicorn-dev libarchive-dev)
test=(libgtest-dev libgmock-dev libvterm-dev ncurses-term nasm bcc mtools dosfstools xorriso zip
      dpkg-dev lintian dialog time dash bubblewrap dosbox)
fuzz=(clang libclang-rt-14-dev)
bench=(libbenchmark-dev)

needs=("$@")
[ ${#needs[@]} -gt 0 ] || needs=(bench fuzz)
packages=("${build[@]}")
for need in "${needs[@]}"; do
  case $need in
    build) ;;
    test) packages+=("${test[@]}") ;;
    fuzz) packages+=("${test[@]}" "${fuzz[@]}") ;;
    bench) packages+=("${test[@]}" "${bench[@]}") ;;
    *) echo "install-deps.sh: unknown need \"$need\" (build, test, fuzz or bench)" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  # Each package once, in the order named.
  mapfile -t missing < <(printf '%s\n' "${missing[@]}" | awk '!seen[$0]++')
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
fi
