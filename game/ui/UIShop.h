#pragma once
// The skin shop. Still to be built: its screen is an empty root, Init builds no cells yet and
// EnableUI refreshes nothing.
#include "engine/scene/registry.h"
#include "engine/scene/task.h"
#include "engine/scene/world.h"

class UIShop : public ax::Component {
  AX_COMPONENT(UIShop)

 public:
  /// Builds the shop once at boot (the boot waits for it); nothing to build yet.
  ax::Task Init();
  /// Called by the switch to the shop.
  void EnableUI();
};
