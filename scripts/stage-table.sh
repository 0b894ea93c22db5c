#!/usr/bin/env bash
# What the bot does on his first try at each stage: for every seed, a fresh profile set at each
# level from 1 to 20, one headless --autoplay session of 90 s of game time, and the first run's end
# from the analytics log ("won", "lost", or "-" when no run ended). Prints a table, a stage a row and
# a seed a column, and the wins per seed.
#   scripts/stage-table.sh SKILL SEED... [--build DIR]     (default build/)
#   AX_JOBS=N                                              sessions at once (default 4)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build"
args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build="$2"; shift 2 ;;
    *) args+=("$1"); shift ;;
  esac
done
if [ ${#args[@]} -lt 2 ]; then
  echo "usage: scripts/stage-table.sh SKILL SEED... [--build DIR]" >&2
  exit 2
fi
skill="${args[0]}"
seeds=("${args[@]:1}")
exe="$build/axeway"
[ -x "$exe" ] || { echo "stage-table: there is no axeway in $build" >&2; exit 2; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

first_try() {  # SEED LEVEL
  local dir="$tmp/$1-$2"
  mkdir -p "$dir"
  sqlite3 "$dir/prefs.sqlite" "CREATE TABLE prefs(key TEXT PRIMARY KEY, type TEXT NOT NULL, value);
    INSERT INTO prefs VALUES('_data', 'string', '{\"level\":$2,\"tutorial\":false}');"
  SDL_AUDIODRIVER=dummy "$exe" --assets "$root/assets" --headless --seed "$1" --data-dir "$dir" \
    --autoplay "$skill" --seconds 90 >/dev/null 2>"$dir/err" || true
  local r
  r=$(grep -m1 -oE '"level_(end|fail)"' "$dir/analytics.jsonl" 2>/dev/null | tr -d '"' || true)
  case "$r" in
    level_end) r=won ;;
    level_fail) r=lost ;;
    *) r=- ;;
  esac
  echo "$1 $2 $r" >"$dir/result"
}
export -f first_try
export exe root skill tmp
for s in "${seeds[@]}"; do for l in $(seq 1 20); do echo "$s $l"; done; done |
  xargs -P "${AX_JOBS:-4}" -L 1 bash -c 'first_try "$@"' _

echo "first tries at skill $skill"
printf '%-6s' stage
for s in "${seeds[@]}"; do printf ' %-8s' "seed $s"; done
echo
for l in $(seq 1 20); do
  printf '%-6s' "$l"
  for s in "${seeds[@]}"; do printf ' %-8s' "$(cut -d' ' -f3 "$tmp/$s-$l/result")"; done
  echo
done
printf '%-6s' won
for s in "${seeds[@]}"; do printf ' %-8s' "$(grep -l ' won$' "$tmp/$s"-*/result | wc -l)/20"; done
echo
