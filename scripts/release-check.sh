#!/usr/bin/env bash
# The build a packager makes: `cmake -DCMAKE_BUILD_TYPE=Release` (-O3, warnings as errors), with
# g++ and, when it is installed, clang, each in a build folder of its own; then the whole suite in
# each. Exits non-zero on any failure.
#   scripts/release-check.sh           (build folders build-release-gcc, build-release-clang)
#   AX_TEST_JOBS=N                     tests run at once (default 6)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="${AX_TEST_JOBS:-6}"
status=0
compilers=("gcc gcc g++")
command -v clang++ >/dev/null && compilers+=("clang clang clang++")
for triple in "${compilers[@]}"; do
  read -r name cc cxx <<<"$triple"
  dir="$root/build-release-$name"
  echo "release: $name"
  if ! CC=$cc CXX=$cxx cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null ||
     ! cmake --build "$dir"; then
    echo "release: the $name Release build FAILED" >&2
    status=1
    continue
  fi
  if ! (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 600 >"$dir/ctest.log" 2>&1); then
    echo "release: tests of the $name Release build FAILED (see $dir/ctest.log)" >&2
    tail -n 40 "$dir/ctest.log" >&2
    status=1
    continue
  fi
  echo "release: $name ok ($(grep -Eo '[0-9]+% tests passed.*' "$dir/ctest.log"))"
done
exit $status
