#!/usr/bin/env bash
# The win and lose screens and the ads, headless, as a tester plays them with --script and --ads,
# each on a fresh data folder: a plain win and a video win paid into the saved balance, the
# offers under --ads none and skip, three finished runs with the interstitial on the third, the
# retry straight into a run, and the refusals of bad --ads values and of ads steps with no ad up.
source "$(dirname "$0")/lib/common.sh" "$@"
# Runs a script (the lines given) on a data folder with an ads mode: stdout to $tmp/out, stderr to
# $tmp/err, rc in $rc.
play() {
  local data="$1" mode="$2"; shift 2
  play_script "$data" --ads "$mode" -- "$@"
}
line() { sed -n "${1}p" "$tmp/out"; }
has() { printf '%s' "$1" | grep -qF -- "$2"; }
# A number of a JSON line: field NAME (the first one of that name).
num() { printf '%s' "$1" | grep -o "\"$2\":[0-9]*" | head -1 | cut -d: -f2; }
# The events of the analytics log, one "name value" a line.
events() { sed -E 's/.*"name":"([^"]*)","params":\{"[^"]*":"([^"]*)"\}.*/\1 \2/' "$1/analytics.jsonl"; }

win1=('wait until UIMenu.play interactable' 'tap UIMenu.play' 'wait state WIN timeout 90'
      'wait until UIWin.cont interactable')

# Level 1 won with the plain payout: 100 + the payout, saved.
play "$tmp/p" fill "${win1[@]}" 'state' 'tap UIWin.cont' 'wait state PROGRESS_SKIN' 'wait idle' 'state'
check "the plain win exits 0 (rc=$rc)" '[ $rc -eq 0 ]'
check "it logs no error" '! grep -q "^\[error\]" "$tmp/err"'
key=$(grep -o '"androidKey": "[^"]*"' "$assets/Prefabs/Scenes/Main.json" | cut -d'"' -f4)
check "the network started with the scene's key ($key), which is never logged" \
  '[ -n "$key" ] && grep -q "started the interstitial unit" "$tmp/err" && ! grep -qF "$key" "$tmp/err"'
won=$(line 1); paid=$(line 2)
pay=$(num "$won" TempMoney)
check "the win screen is up with a payout of 200 to 499 ($pay): $won" \
  'has "$won" "\"state\":\"WIN\"" && [ "$pay" -ge 200 ] && [ "$pay" -le 499 ]'
check "the balance is still 100 as it shows" '[ "$(num "$won" money)" -eq 100 ]'
check "after the coin fly it is 100 + $pay and the progress screen took over: $paid" \
  '[ "$(num "$paid" money)" -eq $((100 + pay)) ] && has "$paid" "\"state\":\"PROGRESS_SKIN\""'
play "$tmp/p" fill 'wait until UIMenu.play interactable' 'state'
check "saved: the next start finds $((100 + pay))" '[ "$(num "$(line 1)" money)" -eq $((100 + pay)) ]'
owed=$(sqlite3 "$tmp/p/prefs.sqlite" "SELECT count(*) FROM prefs WHERE key='PendingPayout';" 2>&1)
check "and nothing left owed ($owed)" '[ "$owed" = 0 ]'

# Level 2 won with a video: the offer the seed draws, watched to its end, pays twice or three
# times. A probe on a copy of the saves finds which offer this run shows.
before=$((100 + pay))
cp -r "$tmp/p" "$tmp/probe"
win2=('wait until UIMenu.play interactable' 'tap UIMenu.play' 'wait state WIN timeout 120'
      'wait until UIWin.cont interactable')
play "$tmp/probe" fill "${win2[@]}" 'state' 'read UIWin.watchAds[0]' 'read UIWin.watchAds[1]'
check "level 2 is won: $(line 1)" 'has "$(line 1)" "\"state\":\"WIN\""'
if has "$(line 2)" '"active":true'; then k=0; m=2; else k=1; m=3; fi
check "the offer shown takes touches: $(line $((k + 2)))" 'has "$(line $((k + 2)))" "\"interactable\":true"'
check "the other is hidden" 'has "$(line $((3 - k)))" "\"active\":false"'
play "$tmp/p" fill "${win2[@]}" 'state' "tap UIWin.watchAds[$k]" 'wait until Ad' 'state' 'ads finish' \
  'wait state PROGRESS_SKIN' 'wait idle' 'state'
check "the video win exits 0 (rc=$rc): $(tail -2 "$tmp/err")" '[ $rc -eq 0 ]'
pay2=$(num "$(line 1)" TempMoney)
check "the video is on screen: $(line 2)" 'has "$(line 2)" "\"showing\":\"rewarded\"" && has "$(line 2)" "\"rewardedShown\":1"'
check "the balance is $before + $m x $pay2 after it: $(line 3)" \
  '[ "$(num "$(line 3)" money)" -eq $((before + m * pay2)) ] && has "$(line 3)" "\"rewardsGranted\":1"'
check "WatchAdsRewarded was sent with the plain payout" 'events "$tmp/p" | grep -qx "WatchAdsRewarded $pay2"'

# --ads none: the offers show but cannot be taken.
play "$tmp/none" none "${win1[@]}" 'read UIWin.watchAds[0]' 'read UIWin.watchAds[1]' 'read Win/Panel/NoVideo'
check "under --ads none neither offer takes touches" \
  'has "$(line 1)" "\"interactable\":false" && has "$(line 2)" "\"interactable\":false"'
check "and the screen says why: $(line 3)" 'has "$(line 3)" "\"active\":true" && has "$(line 3)" "No video"'
active=$(has "$(line 1)" '"active":true' && echo 0 || echo 1)
play "$tmp/none2" none "${win1[@]}" "tap UIWin.watchAds[$active]"
check "a tap on the offer fails (rc=$rc)" '[ $rc -eq 3 ] && grep -q "is not interactable" "$tmp/err"'

# --ads skip: every video is closed before its reward, and the plain payout is still there.
play "$tmp/skip" skip "${win1[@]}" 'read UIWin.watchAds[0]'
if has "$(line 1)" '"active":true'; then k=0; else k=1; fi
rm -rf "$tmp/skip"
play "$tmp/skip" skip "${win1[@]}" 'state' "tap UIWin.watchAds[$k]" 'wait until Ad' 'wait until Ad gone' \
  'wait until UIWin.cont interactable' 'state' 'tap UIWin.cont' 'wait state PROGRESS_SKIN' 'wait idle' 'state'
check "the skipped run exits 0 (rc=$rc)" '[ $rc -eq 0 ]'
pay=$(num "$(line 1)" TempMoney)
check "the video was shown and closed without a reward: $(line 2)" \
  'has "$(line 2)" "\"rewardedShown\":1,\"rewardsGranted\":0,\"showing\":null" && has "$(line 2)" "\"state\":\"WIN\""'
check "nothing was paid for it" '[ "$(num "$(line 2)" money)" -eq 100 ]'
check "continue pays the plain payout: $(num "$(line 3)" money) = 100 + $pay" '[ "$(num "$(line 3)" money)" -eq $((100 + pay)) ]'

# Three finished runs in one process (falls off the track, each retried): the interstitial
# comes on the third finish screen and not before; retry goes straight into a run of level 1.
fall=('wait state INGAME' 'wait 1.5' 'drag 4000 0 2.5' 'wait state LOSE')
retry=('wait until UILose.retry interactable' 'state' 'tap UILose.retry' 'wait state INGAME' 'wait idle')
play "$tmp/three" fill 'wait until UIMenu.play interactable' 'tap UIMenu.play' "${fall[@]}" "${retry[@]}" 'state' \
  "${fall[@]}" "${retry[@]}" "${fall[@]}" 'wait until Ad' 'state' 'ads close' 'wait until Ad gone' 'state'
check "the three runs exit 0 (rc=$rc): $(tail -2 "$tmp/err")" '[ $rc -eq 0 ]'
first=$(line 1); retried=$(line 2); second=$(line 3); third=$(line 4); closed=$(line 5)
check "the first loss shows the lose screen without an ad: $first" \
  'has "$first" "\"state\":\"LOSE\"" && has "$first" "\"interstitialsShown\":0"'
check "retry leads straight into a run of level 1: $retried" \
  'has "$retried" "\"state\":\"INGAME\",\"screens\":[\"Gameplay\"]" && has "$retried" "\"IsGameplay\":true" && has "$retried" "\"level\":1,"'
check "the consolation was paid: $(num "$retried" money)" '[ "$(num "$retried" money)" -eq 150 ]'
check "no ad on the second finish: $second" 'has "$second" "\"state\":\"LOSE\"" && has "$second" "\"interstitialsShown\":0"'
check "the interstitial on the third: $third" \
  'has "$third" "\"interstitialsShown\":1" && has "$third" "\"showing\":\"interstitial\""'
check "ads close takes it down: $closed" 'has "$closed" "\"showing\":null" && has "$closed" "\"state\":\"LOSE\""'
check "level_start and level_fail are sent for each of the three runs, level 1" \
  '[ "$(events "$tmp/three" | grep -cx "level_start 1")" -eq 3 ] && [ "$(events "$tmp/three" | grep -cx "level_fail 1")" -eq 3 ]'

# Refusals: a bad --ads value before the run; an ads step with no ad up fails its line.
"$exe" --assets "$assets" --headless --ads sometimes --data-dir "$tmp/bad" >/dev/null 2>"$tmp/err"; rc=$?
check "--ads sometimes exits 2 (rc=$rc)" '[ $rc -eq 2 ] && grep -q "\-\-ads needs fill, none, fail or skip" "$tmp/err"'
check "before anything was created" '[ ! -e "$tmp/bad/prefs.sqlite" ]'
play "$tmp/noad" fill 'wait until UIMenu.play interactable' 'ads finish'
check "ads finish with no ad up exits 3 (rc=$rc)" '[ $rc -eq 3 ] && grep -q "line 2: ads finish: no ad is on screen" "$tmp/err"'
"$exe" --help >"$tmp/help" 2>&1
check "--help describes --ads" 'grep -q -- "--ads MODE" "$tmp/help"'
exit $fail
