#!/usr/bin/env bash
# One copy of the game per data folder: while a first copy plays a won run, a second copy started
# on the same folder says so in one line, exits 2 and touches nothing; the first copy's saves are
# what it played. A copy that was killed does not hold the folder any more.
source "$(dirname "$0")/lib/common.sh" "$@"
num() { printf '%s' "$1" | grep -o "\"$2\":[0-9]*" | head -1 | cut -d: -f2; }
data="$tmp/data"
# A folder as it stands: every name with its size and checksum.
snapshot() { (cd "$1" && for f in $(ls -A | sort); do printf '%s %s\n' "$f" "$(cksum <"$f")"; done); }
# Waits until a file holds a line matching the pattern, at most 60 s; false when it never does.
await_line() {
  for _ in $(seq 600); do
    grep -q "$2" "$1" 2>/dev/null && return 0
    kill -0 "$3" 2>/dev/null || { grep -q "$2" "$1"; return; }
    sleep 0.1
  done
  return 1
}

# The first copy: a won level 1 with its plain payout, then it stays on the progress screen.
# The last wait only keeps it running until the second copy has been tried.
printf '%s\n' 'wait until UIMenu.play interactable' 'tap UIMenu.play' 'wait state WIN timeout 90' \
  'wait until UIWin.cont interactable' 'state' 'tap UIWin.cont' 'wait state PROGRESS_SKIN' 'wait idle' 'state' \
  'wait 600' >"$tmp/first.txt"
"$exe" --assets "$assets" --headless --seed 5 --data-dir "$data" --script "$tmp/first.txt" \
  >"$tmp/first.out" 2>"$tmp/first.err" &
first=$!
# It holds the folder from before it logs its seed; it is stopped there while the second starts.
check "the first copy starts" 'await_line "$tmp/first.err" "^\[info\] seed" $first'
kill -STOP $first
check "and is still running (stopped)" 'kill -0 $first 2>/dev/null'
before=$(snapshot "$data")

"$exe" --assets "$assets" --headless --seconds 5 --data-dir "$data" >"$tmp/out" 2>"$tmp/err"
rc=$?
check "the second copy exits 2 (rc=$rc)" '[ $rc -eq 2 ]'
check "with one line that says why: $(cat "$tmp/err")" \
  '[ "$(wc -l <"$tmp/err")" -eq 1 ] && grep -qx "axeway: another copy of the game is running on the data folder $data" "$tmp/err"'
check "and nothing on stdout" '[ ! -s "$tmp/out" ]'
check "the folder is exactly as it was" '[ "$(snapshot "$data")" = "$before" ]'

kill -CONT $first
wait $first
rc=$?
check "the first copy plays on to its end (rc=$rc): $(tail -2 "$tmp/first.err")" '[ $rc -eq 0 ]'
won=$(sed -n 1p "$tmp/first.out")
paid=$(sed -n 2p "$tmp/first.out")
pay=$(num "$won" TempMoney)
check "it won level 1 ($won)" 'printf "%s" "$won" | grep -q "\"state\":\"WIN\"" && [ -n "$pay" ]'
check "and was paid 100 + $pay: $paid" '[ "$(num "$paid" money)" -eq $((100 + pay)) ]'
profile=$(sqlite3 "$data/prefs.sqlite" "SELECT value FROM prefs WHERE key='_data';")
check "its saves hold what it played: $profile" \
  '[ "$(num "$profile" money)" -eq $((100 + pay)) ] && [ "$(num "$profile" level)" -eq 2 ]'

# A copy killed on the folder lets go of it: the next one plays.
printf '%s\n' 'wait until UIMenu.play interactable' 'wait 600' >"$tmp/long.txt"
"$exe" --assets "$assets" --headless --seed 5 --data-dir "$data" --script "$tmp/long.txt" \
  >/dev/null 2>"$tmp/killed.err" &
killed=$!
check "a third copy starts" 'await_line "$tmp/killed.err" "^\[info\] seed" $killed'
kill -KILL $killed
wait $killed 2>/dev/null
"$exe" --assets "$assets" --headless --seconds 3 --data-dir "$data" --state-out "$tmp/s.json" 2>"$tmp/err"
rc=$?
check "after it was killed the next copy runs (rc=$rc): $(head -2 "$tmp/err")" '[ $rc -eq 0 ]'
check "on the same saves" 'grep -qF "\"Money\": $((100 + pay))," "$tmp/s.json"'
exit $fail
