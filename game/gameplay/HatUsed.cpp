/*
 * Hides all skin objects, then shows the equipped one; number 0 or one without an entry leaves
 * them hidden.
 */
#include "game/gameplay/HatUsed.h"

#include "engine/scene/registry_fields.h"
#include "game/session/GameManager.h"

AX_REGISTER(HatUsed, skins)

void HatUsed::onEnable() {
  for (auto& s : skins)
    if (s) s->setActive(false);
  int used = GameManager::Instance()->SkinUsed();
  if (used > 0 && used - 1 < static_cast<int>(skins.size()) && skins[used - 1]) skins[used - 1]->setActive(true);
}
