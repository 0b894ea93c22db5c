#pragma once
// Clips the element's children to its rect: they are drawn and take touches
// only inside it (page containers that slide). The clip is the rect's bounds
// on the window, so a mask is meant to stay upright.
#include "engine/scene/registry.h"
#include "engine/ui/ui_behaviour.h"

namespace ax {

class Mask : public UiBehaviour {
  AX_COMPONENT(Mask)

 public:
  UiRole uiRole() const override { return UiRole::Mask; }
  /// Draw the element's own graphic (the mask's picture) as well.
  bool showMaskGraphic = true;
};

}  // namespace ax
