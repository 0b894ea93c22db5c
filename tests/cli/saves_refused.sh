#!/usr/bin/env bash
# Saves that cannot be written, whole program: a full disk (a small tmpfs, when this runs as root;
# skipped with a message otherwise) and another program holding the store's write lock. Each
# session reads the stored level and money, says it cannot save (in the log, and on screen for the
# full disk), plays without stalling, and a later session on a free disk, or once the lock is let
# go, saves again.
source "$(dirname "$0")/lib/common.sh" "$@"
line() { sed -n "${1}p" "$tmp/out"; }
has() { printf '%s' "$1" | grep -qF -- "$2"; }
num() { printf '%s' "$1" | grep -o "\"$2\":[0-9]*" | head -1 | cut -d: -f2; }
mounted=""
holder=""
before_cleanup() {
  [ -n "$holder" ] && kill "$holder" 2>/dev/null
  [ -n "$mounted" ] && umount -l "$mounted" 2>/dev/null
}
# A store as a played session leaves it: level 2 and 571 coins.
played() {
  mkdir -p "$1"
  sqlite3 "$1/prefs.sqlite" "PRAGMA journal_mode=WAL; CREATE TABLE prefs(key TEXT PRIMARY KEY, type TEXT NOT NULL, value);
    INSERT INTO prefs VALUES('_data', 'string', '{\"level\":2,\"money\":571}');" >/dev/null
}
# Read as the file stands (a full disk has no room for the shell's shared-memory file).
stored_money() { num "$(sqlite3 "file:$1/prefs.sqlite?immutable=1" "SELECT value FROM prefs WHERE key='_data';")" money; }
menu=('wait until UIMenu.play interactable' 'state')
win=('tap UIMenu.play' 'wait state WIN timeout 90' 'wait until UIWin.cont interactable' 'state')
paid=('tap UIWin.cont' 'wait state PROGRESS_SKIN' 'wait idle' 'state')

# --- A full disk.
if [ "$(id -u)" = 0 ] && mkdir -p "$tmp/disk" && mount -t tmpfs -o size=2m tmpfs "$tmp/disk" 2>/dev/null; then
  mounted="$tmp/disk"
  data="$tmp/disk/data"
  played "$data"
  dd if=/dev/zero of="$tmp/disk/filler" bs=4k 2>/dev/null
  play_script "$data" -- "${menu[@]}" 'wait until SaveNotice/Banner/Title visible timeout 10' \
    'read SaveNotice/Banner/Title' "${win[@]}"
  check "on a full disk the session runs to its end (rc=$rc): $(tail -2 "$tmp/err")" '[ $rc -eq 0 ]'
  check "it reads the stored level and money: $(line 1)" \
    'has "$(line 1)" "\"level\":2," && [ "$(num "$(line 1)" money)" = 571 ]'
  check "it says once that nothing will be saved" \
    '[ "$(grep -c "cannot be written.*will not be saved" "$tmp/err")" = 1 ]'
  check "the menu said so too: $(line 2)" 'has "$(line 2)" "PROGRESS CAN'"'"'T BE SAVED"'
  check "and nothing was taken for damage" '! ls "$data" | grep -q corrupt && ! grep -q "^\[error\]" "$tmp/err"'
  check "the level was won in play: $(line 3)" 'has "$(line 3)" "\"state\":\"WIN\""'
  check "the store still holds 571" '[ "$(stored_money "$data")" = 571 ]'
  rm -f "$tmp/disk/filler"
  play_script "$data" -- "${menu[@]}" "${win[@]}" "${paid[@]}"
  check "with room again the session saves (rc=$rc)" '[ $rc -eq 0 ] && ! grep -q "will not be saved" "$tmp/err"'
  pay=$(num "$(line 2)" TempMoney)
  check "it won level 2 and was paid: $(line 3)" '[ "$(num "$(line 3)" money)" = $((571 + pay)) ]'
  check "into the store: $(stored_money "$data")" '[ "$(stored_money "$data")" = $((571 + pay)) ]'
  umount -l "$tmp/disk" && mounted=""
else
  echo "full disk: skipped (mounting a small disk needs root)"
fi

# --- Another program holds the write lock for the whole session.
data="$tmp/locked"
played "$data"
mkfifo "$tmp/shell"
sqlite3 "$data/prefs.sqlite" <"$tmp/shell" >/dev/null 2>&1 &
holder=$!
exec 7>"$tmp/shell"
printf 'BEGIN IMMEDIATE;\n.system touch %s\n' "$tmp/held" >&7
for _ in $(seq 300); do [ -e "$tmp/held" ] && break; sleep 0.1; done
check "the sqlite3 shell holds the lock" '[ -e "$tmp/held" ]'
start=$(date +%s%N)
play_script "$data" -- "${menu[@]}" "${win[@]}"
echo "held lock: a level 1 win session took $((($(date +%s%N) - start) / 1000000)) ms (2 s of it the last save's wait at exit)"
check "with the lock held the session runs to its end (rc=$rc): $(tail -2 "$tmp/err")" '[ $rc -eq 0 ]'
check "it reads the stored level and money: $(line 1)" \
  'has "$(line 1)" "\"level\":2," && [ "$(num "$(line 1)" money)" = 571 ]'
check "the level was won in play: $(line 2)" 'has "$(line 2)" "\"state\":\"WIN\""'
check "it says once that the store is locked" '[ "$(grep -c "is locked by another program" "$tmp/err")" = 1 ]'
check "and, the lock held past its end, that the last changes are lost" \
  '[ "$(grep -c "^\[error\]" "$tmp/err")" = 1 ] && grep -q "^\[error\] Preferences: the last changes could not be saved.*lost" "$tmp/err"'
printf 'ROLLBACK;\n.quit\n' >&7
exec 7>&-
wait $holder
holder=""
check "the store still holds 571" '[ "$(stored_money "$data")" = 571 ]'
play_script "$data" -- "${menu[@]}" "${win[@]}" "${paid[@]}"
check "once it is let go the session saves (rc=$rc)" '[ $rc -eq 0 ] && ! grep -q "locked by another program" "$tmp/err"'
pay=$(num "$(line 2)" TempMoney)
check "the win is stored: $(stored_money "$data") = 571 + $pay" '[ "$(stored_money "$data")" = $((571 + pay)) ]'
exit $fail
