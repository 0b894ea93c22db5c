#!/usr/bin/env bash
# The session flags on their own: --state-out without a run, its refusals, and --start-run.
source "$(dirname "$0")/lib/common.sh" "$@"
# The game's assets from the source tree, wherever the build put the executable.

"$exe" --help >"$tmp/help" 2>&1
check "--help lists --start-run" 'grep -q -- "--start-run" "$tmp/help"'
check "--help lists --state-out" 'grep -q -- "--state-out FILE" "$tmp/help"'

for bad in "--state-out" "--state-out ''"; do
  eval "\"$exe\" $bad" >"$tmp/out" 2>"$tmp/err"; rc=$?
  check "'$bad' exits 2 (rc=$rc)" '[ $rc -eq 2 ]'
  check "'$bad' prints the usage" 'grep -q "usage: axeway" "$tmp/err"'
done

# Booted, never started: a fresh profile, the runner standing at the start.
"$exe" --assets "$assets" --headless --seconds 3 --data-dir "$tmp/d" --state-out "$tmp/s.json" 2>"$tmp/err"; rc=$?
check "a run without --start-run exits 0 (rc=$rc)" '[ $rc -eq 0 ]'
check "it logs no error" '! grep -q "^\[error\]" "$tmp/err"'
for line in '"Level": 1,' '"Money": 100,' '"SavedWood": 0,' '"CompletedHouse": 1,' '"IsGameplay": false,' \
            '"TempMoney": 0,' '"timeScale": 1.0,' '"isFinish": false,' '"isDie": false'; do
  check "the fresh state holds $line" 'grep -qF -- "$line" "$tmp/s.json"'
done
check "the runner is bound" '! grep -q "\"runner\": null" "$tmp/s.json"'
check "no run was started, so no analytics" '[ ! -s "$tmp/d/analytics.jsonl" ]'

# --start-run: the run begins and is reported.
"$exe" --assets "$assets" --headless --start-run --seconds 3 --data-dir "$tmp/e" --state-out "$tmp/r.json" 2>"$tmp/err"; rc=$?
check "--start-run exits 0 (rc=$rc)" '[ $rc -eq 0 ]'
check "the run is in play after 3 s" 'grep -qF "\"IsGameplay\": true," "$tmp/r.json"'
check "level_start of level 1 is logged" \
  'grep -q "\"name\":\"level_start\",\"params\":{\"level\":\"1\"}}$" "$tmp/e/analytics.jsonl"'

# A state file that cannot be written is an error with a non-zero exit.
"$exe" --assets "$assets" --headless --seconds 1 --data-dir "$tmp/f" --state-out "$tmp/no/such/dir/s.json" 2>"$tmp/err"; rc=$?
check "an unwritable --state-out exits 1 (rc=$rc)" '[ $rc -eq 1 ]'
check "and says why" 'grep -q "^\[error\] cannot write the session state" "$tmp/err"'
exit $fail
