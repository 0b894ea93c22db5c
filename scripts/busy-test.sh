#!/usr/bin/env bash
# Runs ./test N times while every core is kept busy, as on a CI machine shared with other work, and
# prints each run's verdict. The load is stress-ng's CPU workers (installed from Debian when
# missing), started here and stopped when the script ends, however it ends.
#   scripts/busy-test.sh [N]        (default 3)
#   AX_BUSY_WORKERS=W               busy workers (default: twice the cores)
# Each run's output goes to build/busy-test/run-K.log. Exits non-zero when any run failed.
set -uo pipefail
cd "$(dirname "$0")/.."
runs="${1:-3}"
if ! [[ "$runs" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: scripts/busy-test.sh [N]   (N runs of ./test under load, N from 1)" >&2
  exit 2
fi
cores=$(nproc)
workers="${AX_BUSY_WORKERS:-$((2 * cores))}"
if ! [[ "$workers" =~ ^[1-9][0-9]*$ ]]; then
  echo "busy-test: AX_BUSY_WORKERS must be a whole number from 1, not '$workers'" >&2
  exit 2
fi

if ! command -v stress-ng >/dev/null; then
  echo "busy-test: installing stress-ng"
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq && DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends stress-ng \
    || { echo "busy-test: stress-ng could not be installed" >&2; exit 1; }
fi

logs=build/busy-test
mkdir -p "$logs"
load_pid=""
stop_load() {
  if [ -n "$load_pid" ]; then
    kill "$load_pid" 2>/dev/null
    wait "$load_pid" 2>/dev/null
    load_pid=""
  fi
}
trap stop_load EXIT
trap 'exit 130' INT TERM

# The load outlives no run of this script: stress-ng stops itself after a day at the latest.
stress-ng --cpu "$workers" --cpu-method all --timeout 86400 --quiet &
load_pid=$!
echo "busy-test: $runs runs of ./test on $cores cores with $workers busy workers"

passed=0
for k in $(seq 1 "$runs"); do
  start=$(date +%s)
  ./test >"$logs/run-$k.log" 2>&1
  rc=$?
  secs=$(($(date +%s) - start))
  load=$(cut -d' ' -f1-3 /proc/loadavg)
  if [ $rc -eq 0 ]; then
    passed=$((passed + 1))
    echo "run $k: passed in ${secs} s (load average $load)"
  else
    echo "run $k: FAILED in ${secs} s (load average $load); see $logs/run-$k.log:"
    grep -E "FAILED|FAIL:|Failure" "$logs/run-$k.log" | grep -v "^\s*$" | head -n 12 | sed 's/^/  /'
  fi
done
stop_load
echo "busy-test: $passed of $runs runs passed"
[ "$passed" -eq "$runs" ]
