#!/usr/bin/env bash
# The browser build checked as ./test checks the desktop's: installs what it needs (Debian's
# emscripten, chromium and npm through scripts/web-deps.sh and apt, playwright-core from the npm
# registry into a cache), builds the game and the unit tests for the browser, then
#   1. runs the unit tests under node (a test that cannot run there is skipped and says why);
#   2. plays the same script headless under node and natively and compares the two state files
#      and what the two printed;
#   3. serves the build on localhost and plays it in headless Chromium (tests/web/browser_check.js).
#
#   scripts/web-check.sh [--native BUILD_DIR]    BUILD_DIR holds the desktop's axeway (default build)
#
# AX_TEST_JOBS sets the unit tests' parallelism (default 6). Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
native=build
while [ $# -gt 0 ]; do
  case "$1" in
    --native)
      native="$2"
      shift 2
      ;;
    *)
      echo "web-check: unknown option '$1'" >&2
      exit 2
      ;;
  esac
done
jobs="${AX_TEST_JOBS:-6}"
say() { echo "web-check: $*" >&2; }

# The libraries (and emscripten, chromium) first; the prefix is web-deps.sh's last line.
scripts/web-deps.sh --browser >/dev/null
source scripts/deps.sh
# brotli for the server (a host serves the page compressed so); npm: Debian's, unless the
# machine's node already brings one.
ax_install_these python3-brotli
command -v npm >/dev/null || ax_install_these npm

# playwright-core as tests/web's lock file pins it, in a cache folder keyed on that file.
lock_key=$(cat tests/web/package.json tests/web/package-lock.json | sha256sum | cut -c1-16)
node_cache="${XDG_CACHE_HOME:-$HOME/.cache}/axeway-web-node/$lock_key"
if [ ! -e "$node_cache/installed" ]; then
  say "installing playwright-core from the npm registry into $node_cache"
  rm -rf "$node_cache"
  mkdir -p "$node_cache"
  cp tests/web/package.json tests/web/package-lock.json "$node_cache/"
  (cd "$node_cache" && npm ci --no-audit --no-fund --ignore-scripts --loglevel=error >&2)
  touch "$node_cache/installed"
fi

cmake --preset web >/dev/null
cmake --build --preset web
cmake --preset web-tests >/dev/null
cmake --build --preset web-tests

status=0
tmp=$(mktemp -d /tmp/axeway-web-check-XXXXXX)
server=""
cleanup() {
  if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; fi
  rm -rf "$tmp"
}
trap cleanup EXIT

# 1. The unit tests under node, with the list of what was skipped and why.
say "the unit tests under node"
if ! (cd build-web-tests && ctest --output-on-failure -j "$jobs" --timeout 600 >"$tmp/ctest.log" 2>&1); then
  status=1
  # What failed, with its output.
  sed -n '/The following tests FAILED/,$p' "$tmp/ctest.log"
  grep -B2 -A30 -E '\*\*\*(Failed|Exception|Timeout)' "$tmp/ctest.log" | head -n 300
fi
grep -E 'tests passed|Total Test time' "$tmp/ctest.log" || true
# What was skipped, by reason (each skip says why in its output).
echo "skipped under node, by reason:"
awk '/: Skipped$/ { getline reason; next }
  /^\[  SKIPPED \] / && reason != "" { n[reason]++; reason = "" }
  /^skipped: / { n[substr($0, 10)]++ }
  END { for (r in n) printf "  %3d  %s\n", n[r], r }' build-web-tests/Testing/Temporary/LastTest.log | sort -rn

# 2. One play script, headless, natively and under node: the same state file, the same output.
say "the same play script natively and under node"
cat >"$tmp/play.txt" <<'EOF'
wait until UIMenu.play interactable
state
tap UIMenu.play
wait state INGAME
wait 2
state
wait state WIN timeout 120
wait until UIWin.cont interactable
state
tap UIWin.cont
wait idle
state
read UIMenu.money
EOF
same=1
for side in native node; do
  mkdir -p "$tmp/$side/data"
  if [ "$side" = native ]; then
    cmd=("$native/axeway")
  else
    cmd=(node --no-experimental-fetch build-web-tests/axeway.js)
  fi
  if ! env SDL_AUDIODRIVER=dummy "${cmd[@]}" --headless --seed 7 --assets "$root/assets" --data-dir "$tmp/$side/data" \
    --script "$tmp/play.txt" --state-out "$tmp/$side/state.json" >"$tmp/$side/out" 2>"$tmp/$side/err"; then
    say "the $side run failed:"
    tail -n 5 "$tmp/$side/err" >&2
    same=0
  fi
done
if [ "$same" = 1 ] && cmp -s "$tmp/native/state.json" "$tmp/node/state.json" &&
  cmp -s "$tmp/native/out" "$tmp/node/out" && [ "$(wc -l <"$tmp/native/out")" -eq 5 ]; then
  echo "ok   the same script gives the same state file and the same state lines natively and under node"
else
  echo "FAIL the same script natively and under node differs:"
  diff "$tmp/native/out" "$tmp/node/out" | head -n 10 || true
  diff <(tr ',' '\n' <"$tmp/native/state.json") <(tr ',' '\n' <"$tmp/node/state.json") | head -n 10 || true
  status=1
fi

# 3. The page served as a host serves it, played in headless Chromium.
say "the browser check in Chromium"
# What a host would hold, copied: the check puts a new build there as a rebuild would.
site="$tmp/site"
mkdir -p "$site/icons"
cp build-web/{index.html,page.js,sw.js,axeway.js,axeway.wasm,axeway.data,manifest.webmanifest} "$site/"
cp build-web/icons/*.png "$site/icons/"
ax_serve_web "$site" "$tmp/port" "$tmp/serve.log" || true
server=$ax_server
if [ ! -s "$tmp/port" ]; then
  say "the server did not start:"
  cat "$tmp/serve.log" >&2
  exit 1
fi
url="http://localhost:$(cat "$tmp/port")/"
if ! AX_WEB_SITE="$site" NODE_PATH="$node_cache/node_modules" node tests/web/browser_check.js "$url"; then
  status=1
fi

if [ "$status" -ne 0 ]; then
  say "FAILED"
  exit 1
fi
say "all passed"
