#!/usr/bin/env bash
# Soaks the game: many sessions of the autoplayer (--autoplay) and the monkey (--monkey), headless and
# some windowed (SDL's offscreen driver or Xvfb), on data folders that carry on from session to
# session, with SIGKILLs at moments the sessions report; after every session it checks the stored
# profile and the analytics log (scripts/soak.py says which invariants and how), prints a table row,
# and at the end a summary. Exits 1 on any breach, printing the session's seed, its command line and
# how to replay its recorded actions; 2 on bad arguments.
#   scripts/soak.sh [HOURS] [BUILD]        (default 1 hour on build/; HOURS may be 0.1)
#   scripts/soak.sh 1 build-sanitize       on scripts/sanitize.sh's build, whose sanitizer reports count
#   scripts/soak.sh --sessions 20 --seed 5 a fixed amount of work, repeatable
#   scripts/soak.sh --help                 every option
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
command -v python3 >/dev/null || { echo "soak: python3 is needed (scripts/deps.sh installs it)" >&2; exit 2; }
exec python3 "$here/soak.py" soak "$@"
