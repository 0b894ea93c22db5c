#!/usr/bin/env bash
# The include check: the tree as it stands passes, and a copy of it with one broken rule of
# each kind planted fails, naming the file and line of each.
source "$(dirname "$0")/lib/common.sh" "$@"
checker="$src/scripts/check-includes.py"

python3 "$checker" --root "$src" >"$tmp/out" 2>&1; rc=$?
check "the tree keeps its layering (rc=$rc): $(head -5 "$tmp/out")" '[ $rc -eq 0 ]'

source "$(dirname "$0")/lib/tree_copy.sh"
copy_tree
up=$(plant engine/scene/world.cpp '#include "engine/render/renderer.h"')
private=$(plant game/gameplay/CutTree.cpp '#include "engine/physics/physics_world_impl.h"')
gl=$(plant tests/game/core/preloader_test.cpp '#include "engine/render/gl_api.h"')
down=$(plant engine/core/log.cpp '#include "game/core/Const.h"')
app=$(plant game/ui/UIWin.cpp '#include "game/app/Game.h"')
# A new pair of game classes that include each other.
pair=$(plant game/core/Chronos.cpp '#include "game/gameplay/NeedWood.h"')
plant game/gameplay/NeedWood.cpp '#include "game/core/Chronos.h"' >/dev/null

python3 "$checker" --root "$copy" >"$tmp/out" 2>&1; rc=$?
check "the planted tree fails (rc=$rc)" '[ $rc -eq 1 ]'
check "a folder including one above it is named" \
  'grep -qF "engine/scene/world.cpp:$up: engine/scene may not include engine/render" "$tmp/out"'
check "a private engine header in the game is named" \
  'grep -qF "game/gameplay/CutTree.cpp:$private: \"engine/physics/physics_world_impl.h\" is private" "$tmp/out"'
check "the GL loader outside render and its tests is named" \
  'grep -qF "tests/game/core/preloader_test.cpp:$gl: \"engine/render/gl_api.h\" is private" "$tmp/out"'
check "the engine including the game is named" 'grep -qF "engine/core/log.cpp:$down: the engine includes" "$tmp/out"'
check "a game folder including game/app is named" \
  'grep -qF "game/ui/UIWin.cpp:$app: game/ui may not include game/app" "$tmp/out"'
check "a new pair of game classes is named" \
  'grep -qF "game/core/Chronos.cpp:$pair: core/Chronos and gameplay/NeedWood include each other" "$tmp/out"'
check "nothing else is reported" '[ "$(grep -c ": " "$tmp/out")" -eq 6 ]'

# A table with a cycle in it is refused as such.
sed -i 's/^| core | |$/| core | ui |/' "$copy/docs/ARCHITECTURE.md"
python3 "$checker" --root "$copy" >"$tmp/out" 2>&1; rc=$?
check "a cyclic table fails (rc=$rc)" '[ $rc -eq 1 ] && grep -q "which has no earlier row" "$tmp/out"'
[ $fail -eq 0 ] && echo "include rules: ok"
exit $fail
