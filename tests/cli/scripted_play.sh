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

# Windowed: a screenshot step writes the frame drawn last; quit ends the run.
printf 'wait 1.5\nscreenshot %s\nquit\n' "$tmp/shot.png" >"$tmp/shot.txt"
SDL_VIDEODRIVER=offscreen "$exe" --assets "$assets" --window 270x480 --data-dir "$tmp/d" --seconds 30 \
  --script "$tmp/shot.txt" >/dev/null 2>"$tmp/err"; rc=$?
check "a windowed script exits 0 at quit (rc=$rc)" '[ $rc -eq 0 ]'
check "and wrote its screenshot" '[ -s "$tmp/shot.png" ]'
# The picture is the window's: 270 by 480 in the PNG's header (frames are kept for the step to read).
size=$(od -An -tu1 -j16 -N8 "$tmp/shot.png" 2>/dev/null | tr -s ' ' | sed 's/^ //')
check "of the window's size (header: '$size')" '[ "$size" = "0 0 1 14 0 0 1 224" ]'
exit $fail
