#!/usr/bin/env bash
# The browser build's figures beside the desktop's (bench/web/browser_figures.js): the transfer
# size, gzip and brotli; when the menu takes touches; a stage-1 run's frame rate and interval at
# 540x960 and 1080x1920, in headless Chromium and in the desktop build's window. Builds both
# first; run scripts/web-check.sh once before, which installs what this needs.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
lock_key=$(cat tests/web/package.json tests/web/package-lock.json | sha256sum | cut -c1-16)
node_cache="${XDG_CACHE_HOME:-$HOME/.cache}/axeway-web-node/$lock_key"
[ -e "$node_cache/installed" ] || { echo "web-figures: run scripts/web-check.sh first (playwright-core)" >&2; exit 1; }
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target axeway >/dev/null
cmake --preset web >/dev/null
cmake --build --preset web >/dev/null
tmp=$(mktemp -d /tmp/axeway-web-figures-XXXXXX)
server=""
trap '[ -n "$server" ] && kill "$server" 2>/dev/null; rm -rf "$tmp"' EXIT
ax_serve_web build-web "$tmp/port" "$tmp/serve.log" || true
server=$ax_server
[ -s "$tmp/port" ] || { cat "$tmp/serve.log" >&2; exit 1; }
NODE_PATH="$node_cache/node_modules" node bench/web/browser_figures.js "http://localhost:$(cat "$tmp/port")/" \
  build-web build/axeway
