#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang in build-fuzz/ and
# runs each for a while on a fresh copy of its seed corpus.
#   scripts/fuzz.sh [seconds-per-target] [target...]
# Default 60 s a target; with target names (key_decoder or fuzz_key_decoder)
# only those run. tests/fuzz/<name>.dict, where present, is the target's
# libFuzzer dictionary; tests/fuzz/<name>.options its own libFuzzer flags,
# one a line (# starts a comment line). Fails when any target reports a crash, a leak, a sanitizer
# finding or a time-out. Findings are kept in build-fuzz/findings/<name>/, the
# logs in build-fuzz/logs/<name>.log with each run's figures on its last lines.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh fuzz

seconds=${1:-60}
shift || true
case $seconds in
  ''|*[!0-9]*) echo "fuzz.sh: seconds must be a whole number, not '$seconds'" >&2; exit 2 ;;
esac
jobs=${FUZZ_JOBS:-6}

build=build-fuzz
cmake -G Ninja -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DWINLIB_FUZZ=ON -DWINLIB_TESTS=OFF >/dev/null
ninja -C "$build" -j "$jobs"

targets=()
if [ $# -gt 0 ]; then
  for t in "$@"; do targets+=("fuzz_${t#fuzz_}"); done
else
  for f in tests/fuzz/fuzz_*.cpp; do
    t=$(basename "$f" .cpp)
    targets+=("$t")
  done
fi

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:symbolize=1
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

mkdir -p "$build/logs"
failed=()
for t in "${targets[@]}"; do
  name=${t#fuzz_}
  program=$build/fuzz/$t
  if [ ! -x "$program" ]; then
    echo "fuzz.sh: no target $t" >&2
    failed+=("$t")
    continue
  fi
  # A fresh corpus each run: the seeds only, so that a run's result does not
  # hang on what an earlier run happened to find.
  corpus=$build/corpus/$name
  findings=$build/findings/$name
  rm -rf "$corpus" "$findings"
  mkdir -p "$corpus" "$findings"
  [ -d "tests/fuzz/corpus/$name" ] && cp -r "tests/fuzz/corpus/$name/." "$corpus/"
  # The targets that work on files run in a scratch folder of their own.
  work=$(mktemp -d "${TMPDIR:-/tmp}/fuzz-$name.XXXXXX")
  log=$build/logs/$name.log
  # A dictionary of the tokens the input format is made of, where one exists.
  dict=()
  [ -f "tests/fuzz/$name.dict" ] && dict=(-dict="$PWD/tests/fuzz/$name.dict")
  # Flags of the target's own (one a line, e.g. -max_len=65536), after the
  # defaults so that they win.
  own=()
  if [ -f "tests/fuzz/$name.options" ]; then
    while IFS= read -r flag; do
      [ -n "$flag" ] && [ "${flag#\#}" = "$flag" ] && own+=("$flag")
    done < "tests/fuzz/$name.options"
  fi
  echo "== $t: ${seconds}s"
  status=0
  (cd "$work" && exec "$OLDPWD/$program" -max_total_time="$seconds" -timeout=10 \
      -rss_limit_mb=2048 -max_len=4096 -print_final_stats=1 "${dict[@]}" "${own[@]}" \
      -artifact_prefix="$OLDPWD/$findings/" "$OLDPWD/$corpus") >"$log" 2>&1 || status=$?
  rm -rf "$work"
  grep -E "^#[0-9]+.*DONE" "$log" | tail -1 || true
  if [ "$status" -ne 0 ] || grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:' "$log"; then
    echo "!! $t failed (status $status): see $log and $findings" >&2
    # The finding, the frames of our own code and the input (base64), so that
    # a run whose build folder is gone can still be reproduced.
    grep -E 'ERROR:|runtime error:|SUMMARY:|^Base64:' "$log" | head -8 >&2 || true
    grep -E '^ +#[0-9]+ .* in .*/(platform|winlib|install|docmenu|reader|tools|tests)/' "$log" \
      | head -12 >&2 || true
    failed+=("$t")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz.sh: findings in: ${failed[*]}" >&2
  exit 1
fi
echo "fuzz.sh: ${#targets[@]} target(s), ${seconds}s each, no findings"
