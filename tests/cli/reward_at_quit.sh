#!/usr/bin/env bash
# A rewarded video watched to its end, and the game quit in the same frame the video ends, before
# the game's own callback has run: on the win screen (the payout doubled or tripled) and in the
# shop (2500 coins). The next start pays the whole reward, and the one after pays nothing again.
source "$(dirname "$0")/lib/common.sh" "$@"
line() { sed -n "${1}p" "$tmp/out"; }
has() { printf '%s' "$1" | grep -qF -- "$2"; }
num() { printf '%s' "$1" | grep -o "\"$2\":[0-9]*" | head -1 | cut -d: -f2; }
money_at_start() {
  play_script "$1" -- 'wait until UIMenu.play interactable' 'state'
  num "$(line 1)" money
}

# Which offer the seeded level 1 win shows, from a probe on a fresh folder of its own.
win1=('wait until UIMenu.play interactable' 'tap UIMenu.play' 'wait state WIN timeout 90'
      'wait until UIWin.cont interactable')
play_script "$tmp/probe" -- "${win1[@]}" 'state' 'read UIWin.watchAds[0]'
check "the probe wins level 1: $(line 1)" 'has "$(line 1)" "\"state\":\"WIN\""'
if has "$(line 2)" '"active":true'; then k=0; m=2; else k=1; m=3; fi
pay=$(num "$(line 1)" TempMoney)

# The same win, its video played to the end, and quit at once.
play_script "$tmp/win" -- "${win1[@]}" "tap UIWin.watchAds[$k]" 'wait until Ad' 'state' 'ads finish' 'quit'
check "the win and its video exit 0 (rc=$rc): $(tail -2 "$tmp/err")" '[ $rc -eq 0 ]'
check "the video was up: $(line 1)" 'has "$(line 1)" "\"showing\":\"rewarded\""'
check "its reward was granted as it ended" 'grep -q "its reward is granted" "$tmp/err"'
check "and nothing failed" '! grep -q "^\[error\]" "$tmp/err"'
owed=$(sqlite3 "$tmp/win/prefs.sqlite" "SELECT value FROM prefs WHERE key='PendingPayout';")
check "the whole $m x $pay is owed on disk ($owed)" '[ "$owed" = $((m * pay)) ]'
got=$(money_at_start "$tmp/win")
check "the next start pays 100 + $m x $pay ($got)" '[ "$got" = $((100 + m * pay)) ]'
got=$(money_at_start "$tmp/win")
check "and the one after pays nothing more ($got)" '[ "$got" = $((100 + m * pay)) ]'
left=$(sqlite3 "$tmp/win/prefs.sqlite" "SELECT count(*) FROM prefs WHERE key='PendingPayout';")
check "nothing is left owed ($left)" '[ "$left" = 0 ]'

# The shop's video for 2500 coins, quit in the frame it ends.
play_script "$tmp/shop" -- 'wait until UIMenu.shop interactable' 'tap UIMenu.shop' 'wait state SHOP' \
  'wait until UIShop.changeBtn interactable' 'tap UIShop.changeBtn' 'wait until Ad' 'state' 'ads finish' 'quit'
check "the shop's video exits 0 (rc=$rc): $(tail -2 "$tmp/err")" '[ $rc -eq 0 ]'
check "its video was up: $(line 1)" 'has "$(line 1)" "\"showing\":\"rewarded\"" && has "$(line 1)" "\"state\":\"SHOP\""'
got=$(money_at_start "$tmp/shop")
check "the next start pays the 2500 ($got)" '[ "$got" = 2600 ]'
got=$(money_at_start "$tmp/shop")
check "once ($got)" '[ "$got" = 2600 ]'
exit $fail
