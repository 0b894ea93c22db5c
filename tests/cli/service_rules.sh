#!/usr/bin/env bash
# The services check: the tree as it stands passes, and a copy of it with each way of holding a
# service by a raw pointer planted fails, naming the file and line of each, while the ways the
# game is meant to reach its services stay unreported.
source "$(dirname "$0")/lib/common.sh" "$@"
checker="$src/scripts/check-services.py"

python3 "$checker" --root "$src" >"$tmp/out" 2>&1; rc=$?
check "the tree reaches its services one way (rc=$rc): $(head -5 "$tmp/out")" '[ $rc -eq 0 ]'

source "$(dirname "$0")/lib/tree_copy.sh"
copy_tree
follow=$(plant game/gameplay/CutTree.cpp 'int Planted() { return GameManager::Instance().get()->Level(); }')
take=$(plant game/ui/UIWin.cpp 'void Planted() { GameManager* gm = GameManager::Instance().get(); (void)gm; }')
global=$(plant game/ui/UIMenu.cpp 'AudioManager* gPlantedAudio = nullptr;')
statics=$(plant game/ui/UILose.cpp 'void Planted() { static ParticleManager* fx = nullptr; (void)fx; }')
inTest=$(plant tests/game/core/services_test.cpp 'int Planted() { return GameManager::Instance().get()->Money(); }')
# A field of a screen, inside its class.
sed -i 's/^  AX_COMPONENT(UIMenu)$/  AX_COMPONENT(UIMenu)\n  UIManager* plantedManager = nullptr;\n  GameManager\& plantedBraced{*gm};/' \
  "$copy/game/ui/UIMenu.h"
field=$(grep -n 'plantedManager' "$copy/game/ui/UIMenu.h" | cut -d: -f1)
braced=$(grep -n 'plantedBraced' "$copy/game/ui/UIMenu.h" | cut -d: -f1)
# What the game is meant to write is not reported: the lookup and its check, a service kept by
# Ref or ServiceRef, a pointer handed to a function, a raw pointer in a comment, and a test
# keeping one for its own use.
plant game/ui/UIMenu.cpp 'void PlantedWell() { auto gm = GameManager::Instance(); if (!gm) return; gm->AddLatestLevel(); }' >/dev/null
plant game/ui/UIMenu.h 'struct PlantedKeeper { ax::Ref<GameManager> gm; ServiceRef<UIManager> ui; void Take(GameManager* gm); };' >/dev/null
plant game/ui/UIMenu.h '// GameManager* gm = GameManager::Instance().get()->Level();' >/dev/null
plant tests/game/core/services_test.cpp 'GameManager* gPlantedByATest = GameManager::Instance().get();' >/dev/null

python3 "$checker" --root "$copy" >"$tmp/out" 2>&1; rc=$?
check "the planted tree fails (rc=$rc)" '[ $rc -eq 1 ]'
check "a raw lookup followed is named" \
  'grep -qF "game/gameplay/CutTree.cpp:$follow: Instance().get()-> follows a service" "$tmp/out"'
check "a raw lookup followed in a test is named" \
  'grep -qF "tests/game/core/services_test.cpp:$inTest: Instance().get()-> follows a service" "$tmp/out"'
check "a raw pointer taken from the lookup is named" \
  'grep -qF "game/ui/UIWin.cpp:$take: Instance().get() takes a raw pointer" "$tmp/out"'
check "a global raw pointer to a service is named" \
  'grep -qF "game/ui/UIMenu.cpp:$global: a raw AudioManager pointer or reference kept across frames" "$tmp/out"'
check "a static raw pointer to a service is named" \
  'grep -qF "game/ui/UILose.cpp:$statics: a raw ParticleManager pointer or reference kept across frames" "$tmp/out"'
check "a field holding a raw pointer to a service is named" \
  'grep -qF "game/ui/UIMenu.h:$field: a raw UIManager pointer or reference kept across frames" "$tmp/out"'
check "a reference to a service set in braces is named" \
  'grep -qF "game/ui/UIMenu.h:$braced: a raw GameManager pointer or reference kept across frames" "$tmp/out"'
check "nothing else is reported: $(cat "$tmp/out")" '[ "$(grep -c ": " "$tmp/out")" -eq 7 ]'
[ $fail -eq 0 ] && echo "service rules: ok"
exit $fail
