#!/usr/bin/env bash
# Damaged saves, whole program: each one starts, keeps the damaged value aside, plays level 1 to
# its win (headless, seed 1) and saves what it won, so that a second start plays on from level 2.
source "$(dirname "$0")/lib/common.sh" "$@"
locked=()
# Files made read-only or immutable become removable again.
before_cleanup() {
  for p in "${locked[@]}"; do chattr -i "$p" 2>/dev/null; chmod u+w "$p" 2>/dev/null; done
}

# A store whose "_data" row is made by SQL from the file $tmp/value (readfile gives a blob).
store() {  # dir, type, value expression, extra SQL
  mkdir -p "$1"
  sqlite3 "$1/prefs.sqlite" "CREATE TABLE prefs(key TEXT PRIMARY KEY, type TEXT NOT NULL, value);
    INSERT INTO prefs VALUES('_data', '$2', $3); ${4:-}" || echo "FAIL: cannot make the store in $1"
}
run() {  # dir, name of the output files
  "$exe" --assets "$assets" --headless --start-run --seconds 40 --seed 1 --data-dir "$1" \
    --state-out "$tmp/$2.json" 2>"$tmp/$2.err"
}
member() { sed -n "s/^  \"$2\": \(.*\)$/\1/p" "$1" | sed 's/,$//'; }
kept() { ls "$1" | grep -E '^profile-unreadable-[0-9]{8}T[0-9]{6}Z(-[0-9]+)?\.json$'; }

deep=$(head -c 100000 /dev/zero | tr '\0' '[')
close=$(head -c 100000 /dev/zero | tr '\0' ']')

cases=(nested field blob type huge)
for c in "${cases[@]}"; do
  d="$tmp/$c"
  case $c in
    nested) printf '%s%s' "$deep" "$close" >"$tmp/value"; store "$d" string "CAST(readfile('$tmp/value') AS TEXT)" ;;
    field) printf '{"money":900,"level":%s%s}' "$deep" "$close" >"$tmp/value"
      store "$d" string "CAST(readfile('$tmp/value') AS TEXT)" ;;
    blob) printf '{"level":7,"money":900}' >"$tmp/value"; store "$d" string "readfile('$tmp/value')" ;;
    type) printf '12' >"$tmp/value"; store "$d" int 12 ;;
    huge) head -c 8388608 /dev/zero | tr '\0' 'x' >"$tmp/value"
      store "$d" string "CAST(readfile('$tmp/value') AS TEXT)" ;;
  esac
  run "$d" "$c"; rc=$?
  check "$c: the run exits 0 (rc=$rc)" '[ $rc -eq 0 ]'
  check "$c: one error, about the profile" \
    '[ "$(grep -c "^\[error\]" "$tmp/$c.err")" = 1 ] && grep -q "^\[error\] Profile: the saved profile cannot be read" "$tmp/$c.err"'
  k=$(kept "$d")
  check "$c: the damaged value is kept aside ($k)" '[ -n "$k" ] && cmp -s "$d/$k" "$tmp/value"'
  check "$c: level 1 was won (Level '$(member "$tmp/$c.json" Level)')" '[ "$(member "$tmp/$c.json" Level)" = 2 ]'
  "$exe" --assets "$assets" --headless --seconds 2 --data-dir "$d" --state-out "$tmp/$c-again.json" 2>"$tmp/$c-again.err"
  check "$c: a second start plays on from level 2" '[ "$(member "$tmp/$c-again.json" Level)" = 2 ]'
  check "$c: and reports nothing more" '! grep -q "^\[error\]" "$tmp/$c-again.err"'
  check "$c: the copy is still there" 'cmp -s "$d/$k" "$tmp/value"'
done

# Counters at the top of their range, with a payout owed: nothing wraps around.
d="$tmp/top"
store "$d" string \
  "'{\"money\":2147483647,\"savedWood\":2147483647,\"completedHouse\":2147483647,\"level\":1}'" \
  "INSERT INTO prefs VALUES('PendingPayout', 'int', 2147483647);"
run "$d" top; rc=$?
check "top: the run exits 0 (rc=$rc)" '[ $rc -eq 0 ]'
check "top: no error" '! grep -q "^\[error\]" "$tmp/top.err"'
for m in Money SavedWood CompletedHouse; do
  check "top: $m stays at the top (got '$(member "$tmp/top.json" $m)')" '[ "$(member "$tmp/top.json" $m)" = 2147483647 ]'
done
check "top: level 1 was won" '[ "$(member "$tmp/top.json" Level)" = 2 ]'

# A store file that is no store: moved aside, a fresh one takes its place and keeps the win.
d="$tmp/corrupt"
mkdir -p "$d"
printf 'coins=100\nlevel=4\n' >"$d/prefs.sqlite"
run "$d" corrupt; rc=$?
check "corrupt: the run exits 0 (rc=$rc)" '[ $rc -eq 0 ]'
check "corrupt: one error, saying a fresh store takes its place" \
  '[ "$(grep -c "^\[error\]" "$tmp/corrupt.err")" = 1 ] && grep -q "a fresh store takes its place" "$tmp/corrupt.err"'
moved=$(ls "$d" | grep -E '^prefs\.sqlite\.corrupt-' | head -1)
check "corrupt: the bad file is kept aside as it was" '[ -n "$moved" ] && [ "$(cat "$d/$moved")" = "$(printf "coins=100\nlevel=4")" ]'
"$exe" --assets "$assets" --headless --seconds 2 --data-dir "$d" --state-out "$tmp/corrupt-again.json" 2>/dev/null
check "corrupt: the fresh store kept the win" '[ "$(member "$tmp/corrupt-again.json" Level)" = 2 ]'

# A store that may not be written: read, played with, left as it was.
d="$tmp/readonly"
store "$d" string "'{\"level\":3,\"money\":700}'"
sum=$(md5sum <"$d/prefs.sqlite")
if [ "$(id -u)" = 0 ]; then
  chattr +i "$d/prefs.sqlite" 2>/dev/null && locked+=("$d/prefs.sqlite") && chattr +i "$d" 2>/dev/null && locked+=("$d")
else
  chmod a-w "$d/prefs.sqlite" "$d" && locked+=("$d/prefs.sqlite" "$d")
fi
if [ ${#locked[@]} -eq 2 ] && ! touch "$d/probe" 2>/dev/null; then
  run "$d" readonly; rc=$?
  check "readonly: the run exits 0 (rc=$rc)" '[ $rc -eq 0 ]'
  check "readonly: no error" '! grep -q "^\[error\]" "$tmp/readonly.err"'
  check "readonly: one warning that nothing will be saved" \
    '[ "$(grep -c "read-only.*will not be saved" "$tmp/readonly.err")" = 1 ]'
  check "readonly: the saved level was played and won" '[ "$(member "$tmp/readonly.json" Level)" = 4 ]'
  check "readonly: the saved coins were there" '[ "$(member "$tmp/readonly.json" Money)" -ge 700 ]'
  check "readonly: the file is unchanged" '[ "$(md5sum <"$d/prefs.sqlite")" = "$sum" ]'
else
  echo "readonly: skipped (files cannot be made read-only here)"
fi
echo "damaged saves: ${#cases[@]} damaged profiles, counters at the top, a corrupt store and a read-only one checked"
exit $fail
