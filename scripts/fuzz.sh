#!/usr/bin/env bash
# Builds every libFuzzer target (tests/fuzz/fuzz_*.cpp) with clang, ASan and UBSan in a build
# directory of its own, then runs each one briefly from its seed corpus. Exits non-zero, loudly,
# on a build failure, a crash or a sanitizer report.
#   scripts/fuzz.sh [BUILD_DIR]        (default build-fuzz in the source tree)
#   AX_FUZZ_SECONDS=N                  time per target (default 10)
# Inputs may be as long as a damaged save can be: deeply nested texts of a few hundred kilobytes
# are among the seeds (generated into the build folder, not checked in).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build-fuzz}"
seconds="${AX_FUZZ_SECONDS:-10}"
max_len=400000

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DAX_FUZZ=ON -DAX_BUILD_TESTS=OFF \
  -DAX_BUILD_BENCH=OFF >/dev/null

targets=()
for src in "$root"/tests/fuzz/fuzz_*.cpp; do
  [ -e "$src" ] || continue
  targets+=("$(basename "$src" .cpp)")
done
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz: no fuzz targets under tests/fuzz" >&2
  exit 1
fi

cmake --build "$build" --target "${targets[@]}"

# UBSan reports are fatal, so a finding stops the run like a crash does.
export UBSAN_OPTIONS="halt_on_error=1:abort_on_error=1:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
export ASAN_OPTIONS="abort_on_error=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"

passed=0
failed=0
for t in "${targets[@]}"; do
  seeds="$root/tests/fuzz/corpus/$t"
  work="$build/fuzz-corpus/$t"        # new inputs go here, never into the checked-in seeds
  artifacts="$build/fuzz-artifacts/$t"
  mkdir -p "$work" "$artifacts"
  # Nesting far past what the readers accept: 100,000 arrays, a profile field holding them, and
  # 20,000 nested template children.
  deep=$(head -c 100000 /dev/zero | tr '\0' '[')
  case "$t" in
    fuzz_profile)
      printf '%s' "$deep" >"$work/deep-arrays"
      printf '{"money":5,"level":%s' "$deep" >"$work/deep-field"
      ;;
    fuzz_template)
      { printf '{"root":'; for _ in $(seq 20000); do printf '{"children":['; done; printf '{}'; for _ in $(seq 20000); do printf ']}'; done; printf '}'; } >"$work/deep-children"
      ;;
  esac
  dirs=("$work")
  [ -d "$seeds" ] && dirs+=("$seeds")
  log="$build/fuzz-$t.log"
  echo "fuzz: $t for ${seconds}s"
  if "$build/fuzz/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -max_len="$max_len" \
       -artifact_prefix="$artifacts/" -print_final_stats=1 "${dirs[@]}" >"$log" 2>&1; then
    runs=$(grep -Eo 'stat::number_of_executed_units: *[0-9]+' "$log" | grep -Eo '[0-9]+$' || echo '?')
    echo "fuzz: $t ok ($runs runs)"
    passed=$((passed + 1))
  else
    echo "fuzz: $t FAILED; the input that broke it is in $artifacts/" >&2
    echo "----- last lines of $log -----" >&2
    tail -n 60 "$log" >&2
    failed=$((failed + 1))
  fi
done

echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
