#!/usr/bin/env bash
# Scripted play through the executable: the state and read lines, refusals of bad scripts
# before the run, a failed step's exit, and a windowed screenshot step.
source "$(dirname "$0")/lib/common.sh" "$@"

"$exe" --help >"$tmp/help" 2>&1
check "--help describes --script" 'grep -q -- "--script FILE" "$tmp/help"'
check "--help says which units press and move take" 'grep -q "reference canvas units" "$tmp/help"'

# A bad script is refused before the run, with its line number.
printf 'wait 1\nstate\nwiggle 3\n' >"$tmp/bad.txt"
"$exe" --assets "$assets" --headless --data-dir "$tmp/d" --script "$tmp/bad.txt" >"$tmp/out" 2>"$tmp/err"; rc=$?
check "an unknown step exits 2 (rc=$rc)" '[ $rc -eq 2 ]'
check "naming its line" 'grep -q "line 3: unknown step .wiggle." "$tmp/err"'
check "before anything ran" '[ ! -s "$tmp/out" ]'
printf 'frames ten\n' >"$tmp/bad2.txt"
"$exe" --assets "$assets" --headless --data-dir "$tmp/d" --script "$tmp/bad2.txt" >/dev/null 2>"$tmp/err"; rc=$?
check "a malformed number exits 2 (rc=$rc)" '[ $rc -eq 2 ] && grep -q "line 1:" "$tmp/err"'
"$exe" --assets "$assets" --headless --data-dir "$tmp/d" --script "$tmp/none.txt" >/dev/null 2>"$tmp/err"; rc=$?
check "a missing script exits 2 (rc=$rc)" '[ $rc -eq 2 ]'

# The boot, a wait, the state line; the script runs out and the headless run ends by itself.
printf 'wait 3\nstate\n' >"$tmp/state.txt"
"$exe" --assets "$assets" --headless --data-dir "$tmp/d" --script "$tmp/state.txt" >"$tmp/out" 2>"$tmp/err"; rc=$?
check "a script that runs out ends the headless run with 0 (rc=$rc)" '[ $rc -eq 0 ]'
check "one line on stdout" '[ "$(wc -l <"$tmp/out")" -eq 1 ]'
for part in '"frame":180' '"state":"MENU"' '"screens":["MainMenu"]' '"blocker":false' '"timeScale":1.0' '"money":100' \
            '"level":1' '"TempMoney":0' '"IsGameplay":false' '"totalWood":'; do
  check "the state line holds $part" 'grep -qF -- "$part" "$tmp/out"'
done

# A step that fails says which line and why, and exits 3; --input still feeds the frames.
printf '5 down 270 100\n6 up 270 100\n' >"$tmp/input.txt"
printf 'frames 10\nread MainMenu/Play\nstate\n' >"$tmp/fails.txt"
"$exe" --assets "$assets" --headless --data-dir "$tmp/d" --input "$tmp/input.txt" --script "$tmp/fails.txt" \
  >"$tmp/out" 2>"$tmp/err"; rc=$?
check "a target that names nothing exits 3 (rc=$rc)" '[ $rc -eq 3 ]'
check "with its line and the reason" "grep -q \"line 2: read MainMenu/Play: 'MainMenu/Play' names no element\" \"\$tmp/err\""
check "the steps after it do not run" '[ ! -s "$tmp/out" ]'

# Waiting on what the game shows: a boot held three seconds longer (as on a slow machine) still
# gets its tap on the menu, where a fixed wait that suffices on a normal boot taps too early.
wait_menu=('state' 'wait until UIMenu.play interactable' 'tap UIMenu.play' 'wait state INGAME timeout 5' 'state')
play_script "$tmp/slow" --slow-boot 3 -- "${wait_menu[@]}"
check "a slow boot waited on: the run starts (rc=$rc)" '[ $rc -eq 0 ] && tail -n 1 "$tmp/out" | grep -q "\"state\":\"INGAME\""'
check "the state reads LOADING until the menu is up" 'head -n 1 "$tmp/out" | grep -q "\"state\":\"LOADING\""'
check "and the run began after the held boot" \
  '[ "$(tail -n 1 "$tmp/out" | grep -o "\"frame\":[0-9]*" | cut -d: -f2)" -gt 300 ]'
play_script "$tmp/slow" -- 'wait 3' 'tap UIMenu.play' 'wait state INGAME timeout 5'
check "on a normal boot three seconds are enough (rc=$rc)" '[ $rc -eq 0 ]'
play_script "$tmp/slow" --slow-boot 3 -- 'wait 3' 'tap UIMenu.play' 'wait state INGAME timeout 5'
check "on the slow boot the same fixed wait taps too early (rc=$rc)" \
  "[ \$rc -eq 3 ] && grep -q \"line 2: tap UIMenu.play: it is hidden\" \"\$tmp/err\""
printf '%s\n' "${wait_menu[@]}" quit >"$tmp/slow.txt"
SDL_VIDEODRIVER=offscreen "$exe" --assets "$assets" --window 270x480 --seconds 120 --slow-boot 3 --data-dir "$tmp/slow" \
  --script "$tmp/slow.txt" >"$tmp/out" 2>"$tmp/err"; rc=$?
check "windowed, on the real clock, the slow boot is waited on too (rc=$rc)" \
  '[ $rc -eq 0 ] && tail -n 1 "$tmp/out" | grep -q "\"state\":\"INGAME\""'
"$exe" --headless --slow-boot soon --data-dir "$tmp/d" >/dev/null 2>"$tmp/err"; rc=$?
check "a malformed --slow-boot exits 2 (rc=$rc)" '[ $rc -eq 2 ] && grep -q "slow-boot needs a number" "$tmp/err"'

# The waits' refusals before the run (exit 2), and a target that never comes (exit 3 at the
# timeout, with the step's line and what the game showed instead).
play_script "$tmp/d" -- 'wait until UIMenu.play tappable'
check "an unknown condition exits 2 (rc=$rc)" '[ $rc -eq 2 ] && grep -q "line 1: .tappable. is not a condition" "$tmp/err"'
play_script "$tmp/d" -- 'wait state WIN timeout'
check "a timeout without its seconds exits 2 (rc=$rc)" \
  '[ $rc -eq 2 ] && grep -q "line 1: .timeout. needs a number of seconds" "$tmp/err"'
play_script "$tmp/d" -- 'wait state LOST'
check "a state the game does not have exits 2 (rc=$rc)" '[ $rc -eq 2 ] && grep -q "line 1: .LOST. is not a state" "$tmp/err"'
play_script "$tmp/d" -- 'wait 1' 'wait until UIShop.backHome interactable timeout 2' 'state'
check "a target that never shows exits 3 (rc=$rc)" \
  "[ \$rc -eq 3 ] && grep -q \"line 2: wait until UIShop.backHome interactable: not so after 2 s (it is hidden\" \"\$tmp/err\""
check "and nothing after it runs" '[ ! -s "$tmp/out" ]'

# Windowed: a screenshot step writes the frame drawn last; quit ends the run.
printf 'wait 1.5\nscreenshot %s\nquit\n' "$tmp/shot.png" >"$tmp/shot.txt"
SDL_VIDEODRIVER=offscreen "$exe" --assets "$assets" --window 270x480 --data-dir "$tmp/d" --seconds 30 \
  --script "$tmp/shot.txt" >/dev/null 2>"$tmp/err"; rc=$?
check "a windowed script exits 0 at quit (rc=$rc)" '[ $rc -eq 0 ]'
check "and wrote its screenshot" '[ -s "$tmp/shot.png" ]'
# The picture is the window's: 270 by 480 in the PNG's header (frames are kept for the step to read).
size=$(od -An -tu1 -j16 -N8 "$tmp/shot.png" 2>/dev/null | tr -s ' ' | sed 's/^ //')
check "of the window's size (header: '$size')" '[ "$size" = "0 0 1 14 0 0 1 224" ]'
# --fixed-clock: a windowed run counts 1/60 s a frame, as a headless one does.
printf 'wait until UIMenu.play interactable\nwait 2\nstate\nquit\n' >"$tmp/fixed.txt"
SDL_VIDEODRIVER=offscreen "$exe" --assets "$assets" --window 270x480 --fixed-clock --data-dir "$tmp/d" \
  --script "$tmp/fixed.txt" >"$tmp/out" 2>"$tmp/err"; rc=$?
check "a fixed-clock windowed script exits 0 at quit (rc=$rc)" '[ $rc -eq 0 ]'
check "its clock is its frames over 60" \
  'python3 -c "import json,sys; j=json.loads(open(sys.argv[1]).readline()); sys.exit(abs(j[\"time\"] - j[\"frame\"] / 60) > 1e-5)" "$tmp/out"'
exit $fail
