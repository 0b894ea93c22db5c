#pragma once
// The win screen, shown by the switch to UISTATE::WIN. For now it is the panel that says the
// level is complete; the payout, the video offers and the hand-over to the next screen are still
// to be built (EnableUI prepares nothing yet).
#include "engine/scene/registry.h"
#include "engine/scene/world.h"

class UIWin : public ax::Component {
  AX_COMPONENT(UIWin)

 public:
  /// Called by the switch to the win screen, before it is shown.
  void EnableUI();
};
