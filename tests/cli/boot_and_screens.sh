#!/usr/bin/env bash
# The game through its screens, headless, as a player plays it with --script: the boot into the
# menu, a run of level 1 started with the play button and won, the back key's leave prompt and its
# clean quit, the sound and vibration switches kept over a restart, the pause button and its
# countdown, and the screens in --state-out. Each run on a fresh data folder unless it says so.
source "$(dirname "$0")/lib/common.sh" "$@"
# Runs a script (the lines given) on a data folder: stdout to $tmp/out, stderr to $tmp/err, rc in $rc.
play() {
  local data="$1"; shift
  play_script "$data" -- "$@"
}
line() { sed -n "${1}p" "$tmp/out"; }
has() { printf '%s' "$1" | grep -qF -- "$2"; }

# The boot ends in the menu; play, and level 1 is won: the win screen's switch has happened, and a
# second after it (the finish's own timeline) the level has advanced.
play "$tmp/run" 'wait until UIMenu.play interactable' 'state' 'tap UIMenu.play' 'wait state WIN timeout 90' 'wait 1' \
  'state'
check "the run exits 0 (rc=$rc)" '[ $rc -eq 0 ]'
check "it logs no error" '! grep -q "^\[error\]" "$tmp/err"'
grep "^\[error\]" "$tmp/err" | head -3
menu=$(line 1); won=$(line 2)
check "after the boot the menu is up alone: $menu" 'has "$menu" "\"state\":\"MENU\",\"screens\":[\"MainMenu\"],\"blocker\":false"'
check "the run is won and the win screen is up: $won" 'has "$won" "\"state\":\"WIN\"" && has "$won" "\"Win\""'
check "the in-run display is down" '! has "$won" "\"Gameplay\""'
check "the level has advanced" 'has "$won" "\"level\":2"'
check "the runner crossed the finish" 'has "$won" "\"isFinish\":true"'

# The back key opens the leave prompt, cancel returns to the menu, confirm quits at once with 0.
# (The wait after the confirm is what shows that nothing runs after it.)
play "$tmp/leave" 'wait until UIMenu.play interactable' 'back' 'wait until UILeave.cancel interactable' 'state' \
  'tap UILeave.cancel' 'wait until Leave gone' 'wait idle' 'state' 'back' 'wait until UILeave.confirm interactable' \
  'tap UILeave.confirm' 'wait 5' 'state'
check "confirm exits 0 (rc=$rc)" '[ $rc -eq 0 ]'
check "the app quits at the confirm: no state line after it" '[ "$(wc -l <"$tmp/out")" -eq 2 ]'
prompt=$(line 1); back=$(line 2)
check "the back key opens the prompt over the menu: $prompt" \
  'has "$prompt" "\"state\":\"LEAVE\",\"screens\":[\"MainMenu\",\"Leave\"]"'
check "cancel returns to the menu: $back" 'has "$back" "\"state\":\"MENU\",\"screens\":[\"MainMenu\"]"'
# The boot writes the skin flags without a flush; only a clean shutdown puts them on disk.
flags=$(sqlite3 "$tmp/leave/prefs.sqlite" "SELECT count(*) FROM prefs WHERE key LIKE 'SaveSkinBought%';" 2>&1)
check "the saves were flushed and closed (skin flags on disk: $flags)" '[ "$flags" = 6 ]'

# Sound and vibration off in the settings stay off after a restart.
play "$tmp/switches" 'wait until UIMenu.settings interactable' 'tap UIMenu.settings' \
  'wait until Settings/Panel/Sound/Switch interactable' 'tap Settings/Panel/Sound/Switch' \
  'tap Settings/Panel/Vibration/Switch' 'read Settings/Panel/Sound/Switch' 'tap UISettings.accept' \
  'wait until Settings gone' 'wait idle' 'state'
check "the settings run exits 0 (rc=$rc)" '[ $rc -eq 0 ]'
check "the switch reads off: $(line 1)" 'has "$(line 1)" "\"isOn\":false"'
check "the panel closed into SONGSELECT over the menu: $(line 2)" \
  'has "$(line 2)" "\"state\":\"SONGSELECT\",\"screens\":[\"MainMenu\"]"'
play "$tmp/switches" 'wait until UIMenu.play interactable' 'state' 'read Settings/Panel/Sound/Switch' \
  'read Settings/Panel/Vibration/Switch'
again=$(line 1)
check "after a restart both are stored off: $again" 'has "$again" "\"sound\":false" && has "$again" "\"vibrate\":false"'
check "and the switches show it" 'has "$(line 2)" "\"isOn\":false" && has "$(line 3)" "\"isOn\":false"'

# The pause button stops the run; resume counts 3, 2, 1 in real time and play goes on (the waits
# after resume are the countdown's own timeline, on the game's unscaled clock).
play "$tmp/pause" 'wait until UIMenu.play interactable' 'tap UIMenu.play' 'wait state INGAME' 'wait 2' \
  'wait until UIGameplay.pause interactable' 'tap UIGameplay.pause' 'wait until UIPause.resume interactable' 'state' \
  'tap UIPause.resume' \
  'wait 1.2' 'read UIPause.countdown' 'wait 1' 'read UIPause.countdown' 'wait 1' 'read UIPause.countdown' 'state' \
  'wait 0.5' 'state'
check "the pause run exits 0 (rc=$rc)" '[ $rc -eq 0 ]'
paused=$(line 1)
check "paused: time scale 0, the panel over the display: $paused" \
  'has "$paused" "\"timeScale\":0.0" && has "$paused" "\"state\":\"PAUSE\",\"screens\":[\"Gameplay\",\"Pause\"]"'
check "3, 2, 1 a second apart" 'has "$(line 2)" "\"text\":\"3\"" && has "$(line 3)" "\"text\":\"2\"" && has "$(line 4)" "\"text\":\"1\""'
check "still stopped at 3.3 s: $(line 5)" 'has "$(line 5)" "\"timeScale\":0.0"'
resumed=$(line 6)
check "going again after 3.5 s: $resumed" \
  'has "$resumed" "\"timeScale\":1.0" && has "$resumed" "\"state\":\"INGAME\",\"screens\":[\"Gameplay\"]"'

# --state-out holds the screens too.
"$exe" --assets "$assets" --headless --seconds 3 --data-dir "$tmp/out-dir" --state-out "$tmp/s.json" 2>/dev/null
check "--state-out names the state" 'grep -qF "\"state\": \"MENU\"," "$tmp/s.json"'
check "--state-out lists the screens that are up" 'tr -d " \n" <"$tmp/s.json" | grep -qF "\"screens\":[\"MainMenu\"],\"blocker\":false"'
exit $fail
