#!/usr/bin/env bash
# The executable's front door: help, version, a short headless run, and refusals.
source "$(dirname "$0")/lib/common.sh" "$@"

"$exe" --help >"$tmp/help" 2>&1; check "--help exits 0" '[ $? -eq 0 ]'
check "--help lists --headless" 'grep -q -- "--headless" "$tmp/help"'
out=$("$exe" --version); check "--version exits 0 and names the game" '[[ "$out" == axeway* ]]'

start=$(date +%s%N)
"$exe" --headless --seconds 2 --data-dir "$tmp/d" 2>"$tmp/err"; rc=$?
ms=$(( ($(date +%s%N) - start) / 1000000 ))
check "headless run exits 0 (rc=$rc)" '[ $rc -eq 0 ]'
echo "headless --seconds 2 took ${ms} ms"
check "headless run logs no error" '! grep -q "^\[error\]" "$tmp/err"'

for bad in "--bogus" "--seconds" "--seconds abc" "--seconds -1" "--seconds nan" "--seed x" "--seed -1" \
           "--seed 18446744073709551616" "--seed 1e5" "--window 8193x100" "--window 100x0" "--data-dir"; do
  # shellcheck disable=SC2086
  "$exe" $bad >"$tmp/out" 2>"$tmp/err"; rc=$?
  check "'$bad' exits 2 (rc=$rc)" '[ $rc -eq 2 ]'
  check "'$bad' prints the usage on stderr" 'grep -q "usage: axeway" "$tmp/err"'
  check "'$bad' prints nothing on stdout" '[ ! -s "$tmp/out" ]'
done
# What the options name is checked before anything is created: a refused --input leaves no data
# folder behind. A folder, an endless device, a pipe and a file past the limit are refused, not
# read forever or aborted on.
mkfifo "$tmp/pipe"
truncate -s 65M "$tmp/big"
for input in "$tmp" /dev/zero "$tmp/pipe" "$tmp/big" "$tmp/none"; do
  timeout 20 "$exe" --headless --seconds 1 --data-dir "$tmp/never" --input "$input" >/dev/null 2>"$tmp/err"; rc=$?
  check "--input $input exits 2 (rc=$rc)" '[ $rc -eq 2 ]'
  check "--input $input says why" 'grep -q "^axeway: --input $input: " "$tmp/err"'
done
check "no data folder was made for a refused run" '[ ! -e "$tmp/never" ]'
"$exe" --headless --seconds 1 --data-dir "$tmp/never" --assets "$tmp/nothing" >/dev/null 2>"$tmp/err"; rc=$?
check "a missing --assets folder exits 2 (rc=$rc)" '[ $rc -eq 2 ] && [ ! -e "$tmp/never" ]'

# Any seed of 64 bits is taken.
"$exe" --headless --seconds 0.1 --data-dir "$tmp/d" --seed 18446744073709551615 2>"$tmp/err"; rc=$?
check "the largest seed is taken (rc=$rc)" '[ $rc -eq 0 ] && grep -q "seed 18446744073709551615$" "$tmp/err"'

# A budget of any size is a budget or none: huge and infinite ones run on (stopped here after a
# second), tiny ones end at once.
for s in inf infinity 1e300 1e19; do
  timeout 1 "$exe" --headless --seconds "$s" --data-dir "$tmp/d" >/dev/null 2>&1; rc=$?
  check "--seconds $s runs on without a limit (rc=$rc)" '[ $rc -eq 124 ]'
done
"$exe" --headless --seconds 1e-9 --data-dir "$tmp/d" >/dev/null 2>&1; rc=$?
check "--seconds 1e-9 ends at once (rc=$rc)" '[ $rc -eq 0 ]'
exit $fail
