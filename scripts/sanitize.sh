#!/usr/bin/env bash
# The whole suite under AddressSanitizer and UndefinedBehaviorSanitizer, built with clang in a
# build folder of its own. Exits non-zero, loudly, on a build failure, a failed test or any
# sanitizer report (both are fatal in every test).
#   scripts/sanitize.sh [BUILD_DIR]    (default build-sanitize in the source tree)
#   AX_TEST_JOBS=N                     tests run at once (default 6)
# Leak checking is off: the software GL driver leaves a few kilobytes behind each time a context
# is made, and it is unloaded before the leak check runs, so the reports carry no frame to tell
# its allocations from ours. The fuzz targets (scripts/fuzz.sh) check leaks in what they drive.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build-sanitize}"
jobs="${AX_TEST_JOBS:-6}"
flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"

if ! CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DAX_BUILD_BENCH=OFF -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null || ! cmake --build "$build"; then
  echo "sanitize: the build FAILED" >&2
  exit 1
fi

export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
if ! (cd "$build" && ctest --output-on-failure -j "$jobs" --timeout 1200 >"$build/ctest.log" 2>&1); then
  echo "sanitize: tests FAILED under the sanitizers (see $build/ctest.log)" >&2
  tail -n 60 "$build/ctest.log" >&2
  exit 1
fi
echo "sanitize: ok ($(grep -Eo '[0-9]+% tests passed.*' "$build/ctest.log"))"
