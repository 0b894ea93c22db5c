#!/usr/bin/env bash
# --monkey: the same seed on the same profile does the same things; what it does, recorded with
# --record, replays frame for frame under --script; it taps what takes touches, presses back and
# sends the app away and back, but never quits; and after any of its sessions a script can still
# find its way to the main menu and start a run from there (scripts/soak.py reach).
source "$(dirname "$0")/lib/common.sh" "$@"
soak="$src/scripts/soak.py"

# session NAME SEED MONKEY SECONDS [OPTION...]: a headless monkey session on $tmp/NAME (a fresh
# folder unless one was laid there), recorded in $tmp/NAME.rec, its last state line in
# $tmp/NAME.state and its state at exit in $tmp/NAME.json.
session() {
  local name=$1 seed=$2 monkey=$3 seconds=$4
  shift 4
  mkdir -p "$tmp/$name"
  cp -r "$tmp/$name" "$tmp/$name.before"
  printf 'wait %s\nstate\nquit\n' "$seconds" >"$tmp/$name.script"
  "$exe" --assets "$assets" --headless --seed "$seed" --data-dir "$tmp/$name" --monkey "$monkey" "$@" \
    --record "$tmp/$name.rec" --script "$tmp/$name.script" --state-out "$tmp/$name.json" \
    >"$tmp/$name.out" 2>"$tmp/$name.err"
  rc=$?
  grep '^{' "$tmp/$name.out" | tail -1 >"$tmp/$name.state"
}

# The same draws twice, and other draws with another seed.
session a 3 77 120
check "the monkey's session exits 0 (rc=$rc): $(grep -m1 '^\[error\]' "$tmp/a.err")" '[ $rc -eq 0 ]'
session b 3 77 120
check "the same seeds on a fresh profile do the same things: $(diff "$tmp/a.rec" "$tmp/b.rec" | head -3 | tr '\n' ' ')" \
  'cmp -s "$tmp/a.rec" "$tmp/b.rec"'
check "and end in the same state" 'cmp -s "$tmp/a.json" "$tmp/b.json"'
session c 3 78 120
check "another monkey seed does other things" '! cmp -s "$tmp/a.rec" "$tmp/c.rec"'
check "the recording names the seed" 'grep -qx "# monkey: seed 77" "$tmp/a.rec"'
check "it ran the whole session: the script's state came at 120 s ($(cut -c1-40 "$tmp/a.state"))" \
  'grep -q "\"frame\":7200," "$tmp/a.state"'
check "no error is logged" '! grep -q "^\[error\]" "$tmp/a.err" "$tmp/c.err"'

# What it does: taps on named elements, drags, long presses, the back key, the app away and back;
# each line a play-script step.
steps='^(frames [0-9]+|press [0-9.e-]+ [0-9.e-]+(  # on .*)?|move [0-9.e-]+ [0-9.e-]+|release|back|hide|show|# .*)$'
cat "$tmp/a.rec" "$tmp/c.rec" >"$tmp/both.rec"
check "every recorded line is a play-script step: $(grep -vE "$steps" "$tmp/both.rec" | head -2)" \
  '! grep -qvE "$steps" "$tmp/both.rec"'
for what in '^press .*  # on ' '^move ' '^back$' '^hide$' '^show$'; do
  check "it does '$what'" 'grep -qE "$what" "$tmp/both.rec"'
done
check "it taps more than one kind of element: $(grep -oE '# on .*' "$tmp/both.rec" | sort -u | tr '\n' ' ')" \
  '[ "$(grep -oE "# on .*" "$tmp/both.rec" | sort -u | wc -l)" -ge 4 ]'

# The recording replays: the same seed, a fresh folder, the same end.
{ cat "$tmp/a.rec"; echo "wait 1000"; } >"$tmp/replay.txt"
mkdir -p "$tmp/again"
"$exe" --assets "$assets" --headless --seed 3 --data-dir "$tmp/again" --script "$tmp/replay.txt" --seconds 120 \
  --state-out "$tmp/again.json" >/dev/null 2>"$tmp/again.err"
rc=$?
check "the replay exits 0 (rc=$rc): $(tail -1 "$tmp/again.err")" '[ $rc -eq 0 ]'
check "and ends where the monkey's session ended: $(diff "$tmp/a.json" "$tmp/again.json" | head -4 | tr '\n' ' ')" \
  'cmp -s "$tmp/a.json" "$tmp/again.json"'
names() { cut -d, -f2- "$1/analytics.jsonl"; }
check "with the same events" '[ "$(names "$tmp/a")" = "$(names "$tmp/again")" ]'

# After any session of it a script still reaches the main menu and its play takes a tap: sessions
# from a fresh profile and from one far on with coins for the shop, on every ad mode, cut off at
# whatever screen the monkey had up.
profile() {
  mkdir -p "$1"
  sqlite3 "$1/prefs.sqlite" "CREATE TABLE prefs(key TEXT PRIMARY KEY, type TEXT NOT NULL, value);
    INSERT INTO prefs VALUES('_data', 'string', '{\"level\":$2,\"money\":$3,\"tutorial\":false}');"
}
n=0
for seed in 11 12 13 14 15 16; do
  for ads in fill none fail; do
    n=$((n + 1))
    name="r$n"
    [ $((n % 2)) -eq 0 ] && profile "$tmp/$name" 9 20000
    seconds=$((30 + (seed * 37 + n * 13) % 150))
    session "$name" "$seed" "$((seed * 101 + n))" "$seconds" --ads "$ads"
    if [ $rc -ne 0 ] || [ ! -s "$tmp/$name.state" ]; then
      check "monkey session $name exits 0 with a state (rc=$rc)" 'false'
      continue
    fi
    state=$(jq -r .state "$tmp/$name.state")
    python3 "$soak" reach --exe "$exe" --assets "$assets" --seed "$seed" --ads "$ads" --before "$tmp/$name.before" \
      --actions "$tmp/$name.rec" --state "$(cat "$tmp/$name.state")" --work "$tmp/$name.reach" >"$tmp/reach.out" 2>&1
    rc=$?
    check "after monkey session $name (seed $seed, ads $ads, ${seconds}s, left at $state) a script reaches the menu: $(tail -1 "$tmp/reach.out")" \
      '[ $rc -eq 0 ]'
    echo "monkey session $name: left at $state, $(grep -cvE '^(frames|move|release|#)' "$tmp/$name.rec") actions"
  done
done

# The way back is a real check: a session whose recording was lost does not replay where it ended.
: >"$tmp/r1.lost"
python3 "$soak" reach --exe "$exe" --assets "$assets" --seed 11 --ads fill --before "$tmp/r1.before" \
  --actions "$tmp/r1.lost" --state "$(cat "$tmp/r1.state")" --work "$tmp/lost.reach" >"$tmp/reach.out" 2>&1
rc=$?
check "a replay of no actions is told from the session: $(tail -1 "$tmp/reach.out")" \
  '[ $rc -ne 0 ] && grep -q "ends elsewhere" "$tmp/reach.out"'

# Refused before anything starts.
for bad in "--monkey x" "--monkey -3" "--monkey 1 --autoplay" "--autoplay 1 --monkey 2"; do
  # shellcheck disable=SC2086
  "$exe" --headless --data-dir "$tmp/bad" $bad --seconds 1 >/dev/null 2>"$tmp/bad.err"
  code=$?
  check "'$bad' is refused with 2 (got $code): $(head -1 "$tmp/bad.err")" '[ $code -eq 2 ]'
done
exit $fail
