#!/usr/bin/env bash
# The house collection played headless through --script on saves made with sqlite3: a win whose
# planks fill the progress bar adds the next house (its flag saved, the saved wood down by 70, the
# bar empty again), the collection then shows it built and out of its lock; the next win, short of
# the wood, builds nothing at the finish and adds nothing to the collection.
source "$(dirname "$0")/lib/common.sh" "$@"
has() { printf '%s' "$1" | grep -qF -- "$2"; }
line() { sed -n "${1}p" "$tmp/out"; }
num() { printf '%s' "$1" | grep -o "\"$2\":[0-9.]*" | head -1 | cut -d: -f2; }
sql() { sqlite3 "$data/prefs.sqlite" "$1"; }
stored() { sql "SELECT value FROM prefs WHERE key='_data';"; }
houses() { sql "SELECT group_concat(value, '') FROM (SELECT value FROM prefs WHERE key LIKE 'SaveHouseCollected%' ORDER BY key);"; }
play() { play_script "$data" --ads none -- "$@"; }  # the script's lines

# Two houses built, 45 planks saved and the bar standing at them; house 2 is next.
data="$tmp/d"
mkdir -p "$data"
sqlite3 "$data/prefs.sqlite" "CREATE TABLE prefs(key TEXT PRIMARY KEY, type TEXT NOT NULL, value);
  INSERT INTO prefs VALUES('_data', 'string',
    '{\"money\":100,\"savedWood\":45,\"latestFill\":45.0,\"completedHouse\":2,\"randomHouse\":2}');
  INSERT INTO prefs VALUES('SaveHouseCollected0', 'int', 1);
  INSERT INTO prefs VALUES('SaveHouseCollected1', 'int', 1);" || echo "FAIL: cannot make the store"

# Level 1 won, the plain payout taken; the progress screen fills; continue to the menu and open the
# collection on house 2.
win=('wait until UIMenu.play interactable' 'tap UIMenu.play' 'wait state WIN timeout 120'
     'wait until UIWin.cont interactable' 'state' 'tap UIWin.cont' 'wait state PROGRESS_SKIN')
play "${win[@]}" 'wait until UIGetSkin.fullBar' 'wait idle' 'read UIGetSkin.percent' 'state' 'read UIGetSkin.fullBar' \
  'tap UIGetSkin.cont[1]' 'wait until UIMenu.house interactable' 'state' 'tap UIMenu.house' \
  'wait until UIHouseView.houseToggle[2] interactable' 'tap UIHouseView.houseToggle[2]' 'wait idle' \
  'read UIHouseView.houseStatus' \
  'read HouseView/Panel/Pages/Page0/House2/Locked' 'read HouseView/Panel/Pages/Page1/House3/Locked'
check "the first win exits 0 (rc=$rc)" '[ $rc -eq 0 ]'
check "it logs no error" '! grep -q "^\[error\]" "$tmp/err"'
grep "^\[error\]" "$tmp/err" | head -3
won=$(line 1)
wood=$(num "$won" savedWood)
check "the win is up with more than 70 planks saved ($wood): $won" \
  'has "$won" "\"state\":\"WIN\"" && [ "${wood:-0}" -ge 70 ] && [ "${wood:-0}" -lt 140 ]'
check "the counter ends on the wood saved: $(line 2)" 'has "$(line 2)" "\"text\":\"<sprite=12> $wood/70\""'
full=$(line 3)
check "the full bar adds house 2 and moves on to house 3: $full" \
  'has "$full" "\"state\":\"PROGRESS_SKIN\"" && has "$full" "\"houseCollected\":\"11100000\"" && has "$full" "\"randomHouse\":3"'
check "the wood needed is taken off and the bar starts again: $full" \
  'has "$full" "\"latestFill\":0.0," && [ "$(num "$full" savedWood)" -eq $((wood - 70)) ]'
check "the celebration is up: $(line 4)" 'has "$(line 4)" "\"active\":true"'
check "continue brings the menu back: $(line 5)" 'has "$(line 5)" "\"state\":\"MENU\""'
check "the collection shows house 2 built: $(line 6)" 'has "$(line 6)" "\"text\":\"Built\""'
check "out of its lock: $(line 7)" 'has "$(line 7)" "\"active\":false"'
check "and house 3 still locked: $(line 8)" 'has "$(line 8)" "\"active\":true"'
check "the store holds the flag: $(houses)" '[ "$(houses)" = 11100000 ]'
s=$(stored)
check "and the wood taken off once, the next house, the bar at 0: $s" \
  '[ "$(num "$s" savedWood)" -eq $((wood - 70)) ] && has "$s" "\"randomHouse\":3" && has "$s" "\"latestFill\":0.0"'
left=$((wood - 70))
built=$(num "$s" completedHouse)

# Level 2 won short of the wood: nothing is built, the bar stops short of full.
play "${win[@]}" 'wait until UIGetSkin.cont[0] interactable' 'wait idle' 'state' 'read UIGetSkin.fullBar' \
  'read UIGetSkin.percent'
check "the second win exits 0 (rc=$rc)" '[ $rc -eq 0 ]'
won=$(line 1)
wood=$(num "$won" savedWood)
check "level 2 is won with $left and its planks saved, short of 70 ($wood): $won" \
  'has "$won" "\"state\":\"WIN\"" && [ "${wood:-0}" -gt "$left" ] && [ "${wood:-70}" -lt 70 ]'
check "the finish built no house: $won" '[ "$(num "$won" completedHouse)" -eq "$built" ]'
after=$(line 2)
check "the progress screen adds none: $after" \
  'has "$after" "\"state\":\"PROGRESS_SKIN\"" && has "$after" "\"houseCollected\":\"11100000\"" && has "$after" "\"randomHouse\":3"'
check "its bar is not full: $(line 3)" 'has "$(line 3)" "\"active\":false"'
check "its counter shows $wood/70: $(line 4)" 'has "$(line 4)" "\"text\":\"<sprite=12> $wood/70\""'
check "the store still holds three houses: $(houses)" '[ "$(houses)" = 11100000 ]'
s=$(stored)
check "and the wood saved, the bar where it stopped: $s" \
  '[ "$(num "$s" savedWood)" -eq "$wood" ] && has "$s" "\"latestFill\":$wood.0" && has "$s" "\"randomHouse\":3"'
exit $fail
