#include "game/ui/SkinButton.h"

#include "engine/scene/registry_fields.h"
#include "game/session/GameManager.h"

AX_REGISTER(SkinButton, skinID, selectedSkinToggle, particle, locked)

void SkinButton::UnlockSkin() {
  auto gm = GameManager::Instance();
  if (!gm || skinID < 0 || skinID >= PrefStoreExt::SKIN_COUNT) return;
  gm->skinBought[static_cast<size_t>(skinID)] = true;
  gm->SaveSkinBought();
}
