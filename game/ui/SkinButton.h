#pragma once
// One cell of the skin shop: which skin it sells, its equip toggle, the burst shown when it is
// unlocked and the lock over it while it is not. The shop's unlock stores the purchase
// (GameManager::UnlockSkin).
#include "engine/scene/registry.h"
#include "engine/scene/world.h"
#include "engine/ui/toggle.h"

class SkinButton : public ax::Component {
  AX_COMPONENT(SkinButton)

 public:
  int skinID = 0;                          // set by the shop: the cell's place, 0 to 5
  ax::Ref<ax::Toggle> selectedSkinToggle;  // equips the skin once it is owned
  ax::Ref<ax::GameObject> particle;        // the unlock burst
  ax::Ref<ax::GameObject> locked;          // the lock overlay
};
