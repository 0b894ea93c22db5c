#pragma once
// The lose screen, shown by the switch to UISTATE::LOSE. For now it is the panel that says the
// run is lost; the consolation payout, retry and continue are still to be built (EnableUI
// prepares nothing yet).
#include "engine/scene/registry.h"
#include "engine/scene/world.h"

class UILose : public ax::Component {
  AX_COMPONENT(UILose)

 public:
  /// Called by the switch to the lose screen, after it is shown.
  void EnableUI();
};
