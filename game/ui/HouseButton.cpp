/*
 * Turns one flag of GameManager's collected houses into the visibility of a lock object.
 */
#include "game/ui/HouseButton.h"

#include "engine/scene/registry_fields.h"
#include "game/session/GameManager.h"
#include "game/ui/UIManager.h"

AX_REGISTER(HouseButton, locked, id)

void HouseButton::onEnable() {
  auto ui = UIManager::Instance();
  if (ui && ui->isFinishLoading) Refresh();
}

void HouseButton::Refresh() {
  ax::GameObject* l = locked.get();
  auto gm = GameManager::Instance();
  if (!l || !gm) return;
  // An id outside the flags reads nothing and counts as not built, so the lock stays up.
  bool built = id >= 0 && id < PrefStoreExt::HOUSE_COUNT && gm->houseCollected[static_cast<size_t>(id)];
  l->setActive(!built);
}
