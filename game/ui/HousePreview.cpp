/*
 * Chooses a mesh renderer's material from one of GameManager's collected-house flags.
 */
#include "game/ui/HousePreview.h"

#include "engine/scene/registry_fields.h"
#include "game/session/GameManager.h"
#include "game/ui/UIManager.h"

AX_REGISTER(HousePreview, render, silhouette, real, id)

void HousePreview::onEnable() {
  // Before the boot has finished the flags are not loaded yet.
  auto ui = UIManager::Instance();
  if (ui && ui->isFinishLoading) Refresh();
}

void HousePreview::Refresh() {
  // Without a renderer or a GameManager the model keeps the material it has.
  ax::MeshRenderer* r = render.get();
  auto gm = GameManager::Instance();
  if (!r || !gm) return;
  bool built = id >= 0 && id < PrefStoreExt::HOUSE_COUNT && gm->houseCollected[static_cast<size_t>(id)];
  // An id outside the flags gets the silhouette too.
  r->material = built ? real : silhouette;
}
