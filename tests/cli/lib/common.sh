# What every whole-program check starts with, sourced as
#   source "$(dirname "$0")/lib/common.sh" "$@"
# with $1 the executable and $2 the source tree. It sets exe, src, assets, fail, check and tmp, a
# folder removed at exit (a check that needs more at exit defines before_cleanup), and points
# XDG_DATA_HOME into it, so a run that names no --data-dir never reaches the player's saves.
set -u
exe="$1"
src="$2"
assets="$src/assets"
fail=0
# check DESCRIPTION CONDITION: evaluates the condition and reports the description when it fails.
check() { if ! eval "$2"; then echo "FAIL: $1"; fail=1; fi; }
tmp=$(mktemp -d)
cleanup() {
  if declare -F before_cleanup >/dev/null; then before_cleanup; fi
  rm -rf "$tmp"
}
trap cleanup EXIT
export XDG_DATA_HOME="$tmp/xdg"

# play_script DATA [OPTION...] -- LINE...: runs the play script made of the lines, headless with
# seed 5 on the data folder and the options given; stdout in $tmp/out, stderr in $tmp/err, the
# exit status in $rc.
play_script() {
  local data="$1"
  shift
  local options=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do
    options+=("$1")
    shift
  done
  [ $# -gt 0 ] && shift
  printf '%s\n' "$@" >"$tmp/script.txt"
  "$exe" --assets "$assets" --headless --seed 5 --data-dir "$data" "${options[@]}" --script "$tmp/script.txt" \
    >"$tmp/out" 2>"$tmp/err"
  rc=$?
}
