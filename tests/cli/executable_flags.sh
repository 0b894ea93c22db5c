#!/usr/bin/env bash
# The executable's front door: help, version, a short headless run, and refusals.
set -u
exe="$1"
fail=0
check() { if ! eval "$2"; then echo "FAIL: $1"; fail=1; fi; }
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT

"$exe" --help >"$tmp/help" 2>&1; check "--help exits 0" '[ $? -eq 0 ]'
check "--help lists --headless" 'grep -q -- "--headless" "$tmp/help"'
out=$("$exe" --version); check "--version exits 0 and names the game" '[[ "$out" == axeway* ]]'

start=$(date +%s%N)
"$exe" --headless --seconds 2 --data-dir "$tmp/d" 2>"$tmp/err"; rc=$?
ms=$(( ($(date +%s%N) - start) / 1000000 ))
check "headless run exits 0 (rc=$rc)" '[ $rc -eq 0 ]'
echo "headless --seconds 2 took ${ms} ms"
check "headless run logs no error" '! grep -q "^\[error\]" "$tmp/err"'

for bad in "--bogus" "--seconds" "--seconds abc" "--seconds -1" "--seed x" "--data-dir"; do
  # shellcheck disable=SC2086
  "$exe" $bad >"$tmp/out" 2>"$tmp/err"; rc=$?
  check "'$bad' exits 2 (rc=$rc)" '[ $rc -eq 2 ]'
  check "'$bad' prints the usage on stderr" 'grep -q "usage: axeway" "$tmp/err"'
  check "'$bad' prints nothing on stdout" '[ ! -s "$tmp/out" ]'
done
exit $fail
