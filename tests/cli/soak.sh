#!/usr/bin/env bash
# scripts/soak.sh: a short soak of the bot and the monkey, headless, with kills, on data folders
# that carry on, must find nothing; and its checks are real: each kind of fault, planted in a
# stored profile or a session's log, is caught and named.
source "$(dirname "$0")/lib/common.sh" "$@"
build="$3"

# A fixed amount of work on the build under test, the same every time.
"$src/scripts/soak.sh" 0 "$build" --sessions 48 --seed 2027 --lanes 3 --kills 0.3 --windowed 0 \
  --dir "$tmp/soak" >"$tmp/soak.out" 2>&1
rc=$?
cat "$tmp/soak.out"
check "the soak finds no breach (rc=$rc)" '[ $rc -eq 0 ]'
check "it ran its 48 sessions" 'grep -qE "^  sessions +48 \(" "$tmp/soak.out"'
check "both the bot and the monkey played" 'grep -qE "^  sessions .*\([1-9][0-9]* autoplay, [1-9][0-9]* monkey" "$tmp/soak.out"'
check "some sessions were killed" 'grep -qE "^  kills +[1-9]" "$tmp/soak.out"'
check "runs were won and lost in it" 'grep -qE "^  runs finished +[0-9]+ \([1-9][0-9]* won, [1-9][0-9]* lost\)" "$tmp/soak.out"'
check "the data folders carried on: one reached level 5 or more" \
  'grep -E "^  data folder" "$tmp/soak.out" | grep -qE "level ([5-9]|[1-9][0-9]+),"'

# The same seed, the same soak: every data folder's sessions and outcomes again (all but the
# wall-clock times and the order the folders' sessions finish in). Without kills: a SIGKILL lands
# some frames after the state line it follows, as many as the machine's load lets the game run.
rows() { grep -E '^ +[0-9]+ +[0-9]+  ' "$1" | sed -E 's/ +[0-9]+\.[0-9]s  / /' | awk '{$1=""; print}' | sort -s -k1,1n; }
for k in 1 2; do
  "$src/scripts/soak.sh" 0 "$build" --sessions 9 --seed 31 --lanes 3 --kills 0 --windowed 0 \
    --dir "$tmp/again$k" >"$tmp/again$k.out" 2>&1
done
check "a soak repeats itself with its seed: $(diff <(rows "$tmp/again1.out") <(rows "$tmp/again2.out") | head -3 | tr '\n' ' ')" \
  '[ "$(rows "$tmp/again1.out" | wc -l)" -eq 9 ] && [ "$(rows "$tmp/again1.out")" = "$(rows "$tmp/again2.out")" ]'

"$src/scripts/soak.sh" 0 "$tmp/nowhere" >/dev/null 2>"$tmp/none.err"
rc=$?
check "a build folder without the game is refused with 2 (got $rc)" '[ $rc -eq 2 ]'

# The checks themselves, on planted faults.
PYTHONPATH="$src/scripts" python3 - "$tmp/planted" >"$tmp/planted.out" 2>&1 <<'EOF'
import os, sqlite3, sys
import soak

root = sys.argv[1]
fail = []

def store(name, data, flags=(), owed=None):
    d = os.path.join(root, name)
    os.makedirs(d)
    con = sqlite3.connect(os.path.join(d, "prefs.sqlite"))
    con.execute("CREATE TABLE prefs(key TEXT PRIMARY KEY, type TEXT NOT NULL, value)")
    con.execute("INSERT INTO prefs VALUES('_data', 'string', ?)", (data,))
    for key in flags:
        con.execute("INSERT INTO prefs VALUES(?, 'bool', 1)", (key,))
    if owed is not None:
        con.execute("INSERT INTO prefs VALUES('PendingPayout', 'int', ?)", (owed,))
    con.commit()
    con.close()
    return soak.read_store(d)

before = store("before", '{"level":6,"money":8000,"totalSkin":1,"completedHouse":3}',
               ["SaveSkinBought0", "SaveSkinBought2", "SaveHouseCollected0", "SaveHouseCollected1"])
win = [("level_start", "6"), ("level_end", "6")]
cases = [
    # name, after, events, ad rewards granted, killed, what the breach must say (None: no breach)
    ("a win paid and banked", ('{"level":7,"money":8300,"totalSkin":1,"completedHouse":3}',
                               ["SaveSkinBought0", "SaveSkinBought2", "SaveHouseCollected0", "SaveHouseCollected1"]),
     win, 0, 0, None),
    ("a win owed, killed before the credit", ('{"level":7,"money":8000,"totalSkin":1,"completedHouse":3}',
                                              ["SaveSkinBought0", "SaveSkinBought2", "SaveHouseCollected0",
                                               "SaveHouseCollected1"], 300), [("level_start", "6")], 0, 1, None),
    ("the level went back", ('{"level":5,"money":8000,"totalSkin":1,"completedHouse":3}',
                             ["SaveSkinBought0", "SaveSkinBought2", "SaveHouseCollected0", "SaveHouseCollected1"]),
     [], 0, 0, "the level went back"),
    ("a skin lost", ('{"level":6,"money":8000,"totalSkin":1,"completedHouse":3}',
                     ["SaveSkinBought0", "SaveHouseCollected0", "SaveHouseCollected1"]), [], 0, 0, "skins [2]"),
    ("a house lost", ('{"level":6,"money":8000,"totalSkin":1,"completedHouse":2}',
                      ["SaveSkinBought0", "SaveSkinBought2", "SaveHouseCollected0"]), [], 0, 0, "houses [1]"),
    ("coins from nowhere", ('{"level":6,"money":8400,"totalSkin":1,"completedHouse":3}',
                            ["SaveSkinBought0", "SaveSkinBought2", "SaveHouseCollected0", "SaveHouseCollected1"]),
     [], 0, 0, "coins:"),
    ("a win's payout lost", ('{"level":7,"money":8000,"totalSkin":1,"completedHouse":3}',
                             ["SaveSkinBought0", "SaveSkinBought2", "SaveHouseCollected0", "SaveHouseCollected1"]),
     win, 0, 0, "coins:"),
    ("a skin bought at its price", ('{"level":6,"money":2000,"totalSkin":2,"completedHouse":3}',
                                    ["SaveSkinBought0", "SaveSkinBought2", "SaveSkinBought4", "SaveHouseCollected0",
                                     "SaveHouseCollected1"]), [], 0, 0, None),
    ("a skin counted but not flagged", ('{"level":6,"money":2000,"totalSkin":2,"completedHouse":3}',
                                        ["SaveSkinBought0", "SaveSkinBought2", "SaveHouseCollected0",
                                         "SaveHouseCollected1"]), [], 0, 0, "counted bought"),
]
for i, (name, after, events, grants, killed, want) in enumerate(cases):
    a = store(f"after{i}", *after)
    found = soak.invariants(before, a, events, grants, killed)
    if want is None and found:
        fail.append(f"{name}: breached: {found}")
    elif want is not None and not any(want in f for f in found):
        fail.append(f"{name}: not caught (found {found})")
# Past the twentieth level the counter continues from a drawn stage: down is allowed then, and only then.
top = store("top", '{"level":21,"money":8000,"totalSkin":1,"completedHouse":3}',
            ["SaveSkinBought0", "SaveSkinBought2", "SaveHouseCollected0", "SaveHouseCollected1"])
for level, want in ((20, None), (4, None), (23, "the level went")):
    a = store(f"drawn{level}", '{"level":%d,"money":8000,"totalSkin":1,"completedHouse":3}' % level,
              ["SaveSkinBought0", "SaveSkinBought2", "SaveHouseCollected0", "SaveHouseCollected1"])
    found = [f for f in soak.invariants(top, a, [], 0, 1) if "level" in f]
    if (want is None) != (not found):
        fail.append(f"level 21 to {level}: {found or 'not caught'}")
unreadable = os.path.join(root, "torn")
os.makedirs(unreadable)
with open(os.path.join(unreadable, "prefs.sqlite"), "wb") as f:
    f.write(b"not a database at all" * 100)
found = soak.invariants(before, soak.read_store(unreadable), [], 0, 0)
if not found or "cannot be read" not in found[0]:
    fail.append(f"a torn store: not caught ({found})")
for line in ("==12==ERROR: AddressSanitizer: heap-use-after-free", "game/x.cpp:3:5: runtime error: signed overflow"):
    if not soak.SANITIZER.search(line):
        fail.append(f"a sanitizer report not recognised: {line}")
print("\n".join(fail) if fail else "every planted fault was caught")
sys.exit(1 if fail else 0)
EOF
rc=$?
check "the soak's checks catch what was planted: $(cat "$tmp/planted.out")" '[ $rc -eq 0 ]'
exit $fail
