#!/usr/bin/env bash
# A whole first run, headless, on a fresh data folder: the runner, left alone, wins level 1; the
# session state written at exit shows level 2 and saved wood; the analytics log tells the story.
# Plain grep and sed read the two files, whose layouts the game fixes (the state file has one
# member per line, the analytics log one compact object per line).
source "$(dirname "$0")/lib/common.sh" "$@"
data="$tmp/data"
state="$tmp/state.json"

start=$(date +%s%N)
"$exe" --assets "$assets" --headless --start-run --seconds 40 --seed 1 --data-dir "$data" --state-out "$state" 2>"$tmp/err"; rc=$?
ms=$(( ($(date +%s%N) - start) / 1000000 ))
echo "headless --start-run --seconds 40 took ${ms} ms ($(( 2400 * 1000 / (ms > 0 ? ms : 1) )) frames/s)"
check "the run exits 0 (rc=$rc)" '[ $rc -eq 0 ]'
check "the run logs no error" '! grep -q "^\[error\]" "$tmp/err"'
grep "^\[error\]" "$tmp/err" | head -5

# One top-level member of the state file: "  \"Name\": value," -> value.
member() { sed -n "s/^  \"$1\": \(.*\)$/\1/p" "$state" | sed 's/,$//'; }
check "the state file is written" '[ -s "$state" ]'
level=$(member Level)
wood=$(member SavedWood)
check "the state shows level 2 (got '$level')" '[ "$level" = 2 ]'
check "the state shows saved wood above 0 (got '$wood')" '[[ "$wood" =~ ^[0-9]+$ ]] && [ "$wood" -gt 0 ]'
check "the run is over (IsGameplay '$(member IsGameplay)')" '[ "$(member IsGameplay)" = false ]'
check "the runner crossed the finish" 'grep -q "\"isFinish\": true" "$state"'
check "the runner is alive" 'grep -q "\"isDie\": false" "$state"'

log="$data/analytics.jsonl"
check "the analytics log exists" '[ -s "$log" ]'
events=$(sed -n 's/.*"name":"\([^"]*\)","params":{"level":"\([^"]*\)"}}$/\1 \2/p' "$log" | tr '\n' ',')
check "the analytics log holds level_start then level_end, both of level 1 (got '$events')" \
  '[ "$events" = "level_start 1,level_end 1," ]'
check "every analytics line has a UTC time" \
  '! grep -v -q "^{\"time\":\"[0-9]\{4\}-[0-9][0-9]-[0-9][0-9]T[0-9][0-9]:[0-9][0-9]:[0-9][0-9]\.[0-9]\{3\}Z\",\"name\":" "$log"'

# A second start on the same folder plays on from level 2.
"$exe" --assets "$assets" --headless --seconds 3 --data-dir "$data" --state-out "$tmp/again.json" 2>"$tmp/err2"; rc=$?
check "a second start exits 0 (rc=$rc)" '[ $rc -eq 0 ]'
check "a second start is on level 2" 'grep -q "^  \"Level\": 2,$" "$tmp/again.json"'
check "a second start keeps the saved wood" 'grep -q "^  \"SavedWood\": $wood,$" "$tmp/again.json"'
exit $fail
