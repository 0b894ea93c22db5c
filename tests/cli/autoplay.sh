#!/usr/bin/env bash
# --autoplay: the sharp player wins every stage on his first try for a fixed seed; a middling one
# wins most and loses some, a clumsy one more; what he does, recorded with --record, replays frame
# for frame under --script; alongside a --script he plays while its waits watch; bad options are
# refused.
source "$(dirname "$0")/lib/common.sh" "$@"
jobs=4

# first_try SKILL SEED LEVEL: the outcome of the first run at that level on a fresh profile
# ("end" for a win, "fail" for a loss, "none" when no run ended in 90 s of game time).
first_try() {
  local dir="$tmp/try-$1-$2-$3"
  mkdir -p "$dir"
  sqlite3 "$dir/prefs.sqlite" "CREATE TABLE prefs(key TEXT PRIMARY KEY, type TEXT NOT NULL, value);
    INSERT INTO prefs VALUES('_data', 'string', '{\"level\":$3,\"tutorial\":false}');"
  "$exe" --assets "$assets" --headless --seed "$2" --data-dir "$dir" --autoplay "$1" --seconds 90 \
    >/dev/null 2>"$dir/err"
  local r
  r=$(grep -m1 -oE '"level_(end|fail)"' "$dir/analytics.jsonl" 2>/dev/null | tr -d '"')
  r=${r#level_}
  echo "$1 $2 $3 ${r:-none}"
}
export -f first_try
export exe assets tmp
tries() {  # SKILL SEED...: every level 1 to 20 at each seed
  local skill=$1
  shift
  for s in "$@"; do for l in $(seq 1 20); do echo "$skill $s $l"; done; done |
    xargs -P "$jobs" -L 1 bash -c 'first_try "$@"' _
}
tries 1 11 >"$tmp/sharp"
tries 0.5 11 12 >"$tmp/middling"
tries 0 11 12 >"$tmp/clumsy"
count() { awk -v r="$2" '$4 == r' "$tmp/$1" | wc -l; }
check "the sharp player wins all 20 stages on his first try: $(awk '$4 != "end" {print "level " $3 ": " $4}' "$tmp/sharp" | tr '\n' ' ')" \
  '[ "$(count sharp end)" -eq 20 ]'
mid=$(count middling end) clumsy=$(count clumsy end)
echo "first tries won, of 40: middling $mid, clumsy $clumsy"
check "the middling player wins most ($mid of 40)" '[ "$mid" -ge 30 ]'
check "and loses some" '[ "$mid" -lt 40 ]'
check "the clumsy one wins fewer ($clumsy of 40)" '[ "$clumsy" -lt "$mid" ]'
check "no run is left unfinished" '! grep -q " none$" "$tmp/sharp" "$tmp/middling" "$tmp/clumsy"'
check "no error is logged" '! grep -l "^\[error\]" "$tmp"/try-*/err'

# What he does replays: the recording under --script, same seed, a fresh folder, the same frames.
mkdir -p "$tmp/live" "$tmp/again"
"$exe" --assets "$assets" --headless --seed 21 --data-dir "$tmp/live" --autoplay 0.7 --seconds 150 \
  --record "$tmp/rec.txt" --state-out "$tmp/live.json" 2>/dev/null
check "the recorded session exits 0" '[ $? -eq 0 ]'
check "the recording is steps of a play script: $(grep -vE '^(frames [0-9]+|press [0-9.]+ [0-9.]+|move [0-9.]+ [0-9.]+|release|back|# .*|press [0-9.]+ [0-9.]+  # tap .*)$' "$tmp/rec.txt" | head -2)" \
  '! grep -qvE "^(frames [0-9]+|press [0-9.]+ [0-9.]+|move [0-9.]+ [0-9.]+|release|back|# .*|press [0-9.]+ [0-9.]+  # tap .*)$" "$tmp/rec.txt"'
check "he won a run in it" 'grep -q "level_end" "$tmp/live/analytics.jsonl"'
{ cat "$tmp/rec.txt"; echo "wait 1000"; } >"$tmp/replay.txt"
"$exe" --assets "$assets" --headless --seed 21 --data-dir "$tmp/again" --script "$tmp/replay.txt" --seconds 150 \
  --state-out "$tmp/again.json" 2>/dev/null
check "the replay exits 0" '[ $? -eq 0 ]'
check "and ends where the session ended: $(diff "$tmp/live.json" "$tmp/again.json" | head -4 | tr '\n' ' ')" \
  'cmp -s "$tmp/live.json" "$tmp/again.json"'
names() { cut -d, -f2- "$1/analytics.jsonl"; }
check "with the same events" '[ "$(names "$tmp/live")" = "$(names "$tmp/again")" ]'

# Alongside a script: the script's waits watch him play, and its end ends the run.
mkdir -p "$tmp/watched"
play_script "$tmp/watched" --autoplay -- 'wait state INGAME timeout 60' 'wait state WIN timeout 120' 'state' \
  'wait state MENU timeout 120' 'state'
check "the watching script exits 0 (rc=$rc): $(tail -2 "$tmp/err")" '[ $rc -eq 0 ]'
check "it saw him win level 1: $(sed -n 1p "$tmp/out" | cut -c1-160)" \
  'sed -n 1p "$tmp/out" | grep -q "\"state\":\"WIN\""'
check "and come back to the menu at level 2" 'sed -n 2p "$tmp/out" | grep -q "\"level\":2,"'

# Refused before anything starts.
for bad in "--autoplay 1.5" "--autoplay sharp" "--record $tmp/r.txt" \
  "--autoplay --record $tmp/no/such/folder/r.txt"; do
  # shellcheck disable=SC2086
  "$exe" --headless --data-dir "$tmp/bad" $bad --seconds 1 >/dev/null 2>"$tmp/bad.err"
  code=$?
  check "'$bad' is refused with 2 (got $code): $(head -1 "$tmp/bad.err")" '[ $code -eq 2 ]'
done
exit $fail
