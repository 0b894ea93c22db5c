#pragma once
// The skin progress screen (the house being added to the collection). Still to be built: its
// screen is an empty root and EnableUI starts nothing yet.
#include "engine/scene/registry.h"
#include "engine/scene/world.h"

class UIGetSkin : public ax::Component {
  AX_COMPONENT(UIGetSkin)

 public:
  /// Called by the switch to UISTATE::PROGRESS_SKIN.
  void EnableUI();
};
