#!/usr/bin/env bash
# The skin shop played headless through --script on saves made with sqlite3: from a fresh profile
# holding the coins of all five skins, five purchases unlock skins 3, 2, 4, 1 and 5 in that order,
# each charging 4000 + 2000 x n and worn by the runner of the next run; the sixth press finds the
# shop sold out. The shop's video then pays exactly 2500 coins, 416 five times and 420 last.
source "$(dirname "$0")/lib/common.sh" "$@"
has() { printf '%s' "$1" | grep -qF -- "$2"; }
line() { sed -n "${1}p" "$tmp/out"; }
# A fresh profile but for its balance, as the store holds it.
store() {  # dir, coins
  mkdir -p "$1"
  sqlite3 "$1/prefs.sqlite" "CREATE TABLE prefs(key TEXT PRIMARY KEY, type TEXT NOT NULL, value);
    INSERT INTO prefs VALUES('_data', 'string', '{\"money\":$2}');" || echo "FAIL: cannot make the store in $1"
}
play() {  # dir, ads mode, then the script's lines
  local data="$1" ads="$2"
  shift 2
  play_script "$data" --ads "$ads" -- "$@"
}

# Five purchases, each followed by a run of the next level's stage (started from the menu, left
# through the pause panel's home), then a sixth press.
steps=('wait until UIMenu.shop interactable')
for n in 1 2 3 4 5; do
  # The roulette holds the blocker up: the shop's home button takes a tap again once it is over.
  steps+=('tap UIMenu.shop' 'wait until UIShop.buySkin interactable' 'tap UIShop.buySkin'
          'wait until UIShop.backHome interactable' 'wait idle' 'state' 'read UIShop.price' 'tap UIShop.backHome'
          'wait until UIMenu.play interactable' 'tap UIMenu.play' 'wait state INGAME'
          'wait until UIGameplay.pause interactable' 'state' 'tap UIGameplay.pause' 'wait until UIPause.home interactable'
          'tap UIPause.home' 'wait until UIMenu.shop interactable')
done
steps+=('tap UIMenu.shop' 'wait until Shop/Panel/SoldOut' 'wait idle' 'read Shop/Panel/SoldOut' 'read UIShop.buySkin'
        'state')
store "$tmp/buy" 40000
play "$tmp/buy" none "${steps[@]}"
check "the purchases run exits 0 (rc=$rc)" '[ $rc -eq 0 ]'
check "it logs no error" '! grep -q "^\[error\]" "$tmp/err"'
grep "^\[error\]" "$tmp/err" | head -3
order=(3 2 4 1 5) money=40000
for n in 0 1 2 3 4; do
  k=${order[$n]} price=$((4000 + 2000 * n)) money=$((money - price))
  bought=$(line $((3 * n + 1))) label=$(line $((3 * n + 2))) run=$(line $((3 * n + 3)))
  check "purchase $((n + 1)) unlocks skin $k and charges $price: $bought" \
    'has "$bought" "\"skinUsed\":$k,\"totalSkin\":$((n + 1))" && has "$bought" "\"money\":$money}"'
  check "purchase $((n + 1)) leaves the shop up, the blocker down" 'has "$bought" "\"state\":\"SHOP\",\"screens\":[\"Shop\"],\"blocker\":false"'
  next=$((4000 + 2000 * (n + 1)))
  check "the price shown is what the next purchase charges ($next): $label" 'has "$label" "\"text\":\"<sprite=14> $next\""'
  check "the next run's runner wears skin $k: $run" 'has "$run" "\"state\":\"INGAME\"" && has "$run" "\"skin\":$k}"'
done
flags=$(line 18)
check "the store's flags own every skin: $flags" 'has "$flags" "\"skinBought\":\"111111\""'
check "the sixth visit shows sold out: $(line 16)" 'has "$(line 16)" "\"target\":\"Shop/Panel/SoldOut\",\"active\":true"'
check "and the buy button does not take the press: $(line 17)" 'has "$(line 17)" "\"interactable\":false"'
check "nothing more was charged: $(line 18)" 'has "$(line 18)" "\"money\":0}" && has "$(line 18)" "\"totalSkin\":5"'
stored=$(sqlite3 "$tmp/buy/prefs.sqlite" "SELECT group_concat(value, '') FROM (SELECT value FROM prefs WHERE key LIKE 'SaveSkinBought%' ORDER BY key);")
check "the six skin flags on disk read 111111 ($stored)" '[ "$stored" = 111111 ]'

# The video: the coins land one by one on the balance, 416 at a time and the last 420.
watch=('wait until UIMenu.shop interactable' 'tap UIMenu.shop' 'wait until UIShop.changeBtn interactable'
       'read UIShop.changeBtn' 'tap UIShop.changeBtn' 'wait until Ad' 'ads finish')
# The balance read every 0.05 s of the coin fly's own timeline.
for i in $(seq 1 30); do watch+=('wait 0.05' 'read UIShop.money'); done
watch+=('wait idle' 'state')
store "$tmp/video" 1000
play "$tmp/video" fill "${watch[@]}"
check "the video run exits 0 (rc=$rc)" '[ $rc -eq 0 ]'
check "the video is on offer: $(line 1)" 'has "$(line 1)" "\"interactable\":true"'
seen=$(sed -n 's/.*"target":"UIShop.money".*"text":"\([0-9]*\)".*/\1/p' "$tmp/out" | uniq | tr '\n' ' ')
check "the balance steps 1000 1416 1832 2248 2664 3080 3500: $seen" '[ "$seen" = "1000 1416 1832 2248 2664 3080 3500 " ]'
last=$(tail -n 1 "$tmp/out")
check "3500 stored, nothing owed, a reward granted: $last" \
  'has "$last" "\"money\":3500}" && has "$last" "\"rewardsGranted\":1" && has "$last" "\"blocker\":false"'
owed=$(sqlite3 "$tmp/video/prefs.sqlite" "SELECT count(*) FROM prefs WHERE key='PendingPayout';")
check "no payout left owed on disk ($owed)" '[ "$owed" = 0 ]'
exit $fail
