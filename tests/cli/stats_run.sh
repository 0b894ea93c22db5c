#!/usr/bin/env bash
# --stats: windowed stage-1 runs at the desktop window size and at a phone's full size print the
# frame statistics at exit, with no shader built from the first interactive frame on; a headless
# run prints them too, one frame per 1/60 s of its clock.
source "$(dirname "$0")/lib/common.sh" "$@"

# Each run plays five seconds of the run after the boot, however long a busy machine takes to boot.
printf 'wait state INGAME timeout 300\nwait 5\nquit\n' >"$tmp/run.txt"
for size in 540x960 1080x1920; do
  SDL_VIDEODRIVER=offscreen "$exe" --assets "$assets" --window "$size" --start-run --stats --seconds 600 --seed 1 \
    --script "$tmp/run.txt" --data-dir "$tmp/data-$size" >/dev/null 2>"$tmp/err"; rc=$?
  sed -n '/^frame statistics/,/^  renderer memory at the peak/p' "$tmp/err"
  # The opaque pass covers the view about once: nothing hidden under the road, nearer runs first.
  overdraw=$(sed -n 's/^overdraw \([0-9.]*\): the opaque pass shades .* samples a pixel of the scene .*/\1/p' "$tmp/err")
  check "$size: the opaque pass shades each pixel about once (overdraw '$overdraw')" \
    '[ -n "$overdraw" ] && awk -v o="$overdraw" "BEGIN { exit !(o >= 0.8 && o <= 1.3) }"'
  check "$size: the run exits 0 (rc=$rc)" '[ $rc -eq 0 ]'
  check "$size: the run logs no error" '! grep -q "^\[error\]" "$tmp/err"'
  frames=$(sed -n 's/^frame statistics: \([0-9]*\) frames in .*/\1/p' "$tmp/err")
  check "$size: the statistics name the frames (got '$frames')" '[[ "$frames" =~ ^[0-9]+$ ]] && [ "$frames" -gt 60 ]'
  for row in "work" "interval" "work, interactive" "interval, interactive"; do
    check "$size: a '$row' row of seven figures" \
      'grep -Eq "^  $row +[0-9]+( +[0-9]+\.[0-9]{2}){4}( +[0-9]+){3}$" "$tmp/err"'
  done
  check "$size: the first frame and the menu have times" \
    'grep -Eq "^  first frame presented [0-9.]+ s after start, first interactive frame [0-9.]+ s$" "$tmp/err"'
  check "$size: shaders are built, none from the first interactive frame on" \
    'grep -Eq "^  shader compiles [1-9][0-9]* \(0 from the first interactive frame on\)" "$tmp/err"'
  check "$size: peak memory is reported, with the heap" \
    'grep -Eq "^  peak memory [1-9][0-9]*\.[0-9] MB resident \(heap [1-9][0-9]*\.[0-9] MB then\), at the end [1-9][0-9]*\.[0-9] MB resident \(heap [1-9][0-9]*\.[0-9] MB\)$" "$tmp/err"'
  check "$size: the renderer counts its textures and buffers" \
    'grep -Eq "^  renderer memory at the peak [1-9][0-9.]* MB: textures [0-9.]+ MB \(pictures [0-9.]+ in [1-9][0-9]*, glyphs and masks [0-9.]+ in [1-9][0-9]*," "$tmp/err"'
  check "$size: processor time a second of play" \
    'grep -Eq "^  processor [0-9]+\.[0-9]{2} s a second of play from the first interactive frame on" "$tmp/err"'
done

"$exe" --assets "$assets" --headless --stats --seconds 2 --data-dir "$tmp/headless" 2>"$tmp/err"; rc=$?
check "headless: exits 0 (rc=$rc)" '[ $rc -eq 0 ]'
check "headless: 120 frames for 2 s of its clock" 'grep -q "^frame statistics: 120 frames in " "$tmp/err"'
check "headless: nothing is drawn, so nothing is built" 'grep -q "^  shader compiles 0 (0 from" "$tmp/err"'

"$exe" --assets "$assets" --headless --seconds 1 --data-dir "$tmp/quiet" 2>"$tmp/err"
check "without --stats nothing is printed" '! grep -q "frame statistics" "$tmp/err"'
exit $fail
