/*
 * Shows at most one model of a list by hiding them all and then activating one, and turns its own
 * object every frame.
 */
#include "game/gameplay/SkinPreview.h"

#include "engine/core/time.h"
#include "engine/scene/registry_fields.h"

AX_REGISTER(SkinPreview, skins)

void SkinPreview::ShowOnly(int entry) {
  for (auto& s : skins)
    if (s) s->setActive(false);
  if (entry >= 0 && entry < static_cast<int>(skins.size()) && skins[entry]) skins[entry]->setActive(true);
}

// Skin 3 shows entry 2; skin 0 passes -1, which fails ShowOnly's range check and leaves all
// hidden.
void SkinPreview::SetSkin(int skinIndex) { ShowOnly(skinIndex == 0 ? -1 : skinIndex - 1); }

void SkinPreview::SetHouse(int skinIndex) { ShowOnly(skinIndex); }

void SkinPreview::onUpdate() {
  // A turn about the object's own up axis, taken in its own space.
  ax::Transform* t = transform();
  ax::Vec3 turn = t->up() * (ax::Time::deltaTime() * ROTATION_SPEED);
  t->setLocalRotation((t->localRotation() * ax::Quat::euler(turn)).normalized());
}
