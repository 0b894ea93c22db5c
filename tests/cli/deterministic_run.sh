#!/usr/bin/env bash
# A headless run is the same run, frame for frame, for the same seed and input;
# scripted input really steers the runner.
source "$(dirname "$0")/lib/common.sh" "$@"
# press after the run has started, drag right for a while, release
{
  echo "150 down 270 300"
  for i in $(seq 151 230); do echo "$i move $((270 + (i - 150) * 2)) 300"; done
  echo "300 up 430 300"
} >"$tmp/drag.txt"
run() {  # name, extra args...
  local name=$1; shift
  "$exe" --assets "$src/assets" --headless --start-run --seconds 6 --data-dir "$tmp/$name" \
    --state-out "$tmp/$name.json" "$@" 2>/dev/null || { echo "FAIL: run $name exited non-zero"; fail=1; }
}
run a --seed 9 --input "$tmp/drag.txt"
run b --seed 9 --input "$tmp/drag.txt"
run still --seed 9
cmp -s "$tmp/a.json" "$tmp/b.json" || { echo "FAIL: same seed and input gave different runs"; diff "$tmp/a.json" "$tmp/b.json"; fail=1; }
x() { grep -A1 '"position"' "$1" | tail -1 | tr -d ' ,'; }
ax=$(x "$tmp/a.json"); sx=$(x "$tmp/still.json")
echo "runner x with the drag: $ax, without: $sx"
awk -v a="$ax" -v s="$sx" 'BEGIN { exit !(a - s > 0.3) }' || { echo "FAIL: dragging right did not steer the runner right"; fail=1; }
bad=$("$exe" --headless --data-dir "$tmp/bad" --input /nonexistent/file 2>&1 >/dev/null; echo "rc=$?")
[[ "$bad" == *"rc=2" ]] || { echo "FAIL: a missing input script is not refused with 2"; fail=1; }
exit $fail
