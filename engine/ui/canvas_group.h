#pragma once
// Settings for a whole subtree of the interface: its alpha multiplies every
// graphic below (panels fade with it), interactable false disables every
// widget below, and blocksRaycasts false lets touches pass through the
// subtree to what lies under it.
#include "engine/scene/component.h"
#include "engine/scene/registry.h"
#include "engine/ui/ui_behaviour.h"

namespace ax {

class GameObject;

class CanvasGroup : public UiBehaviour {
  AX_COMPONENT(CanvasGroup)

 public:
  UiRole uiRole() const override { return UiRole::Group; }

  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;

  void setAlpha(float a) { alpha = a; }
  void setInteractable(bool on) { interactable = on; }
  void setBlocksRaycasts(bool on) { blocksRaycasts = on; }

  /// False when an enabled group on the object or above it is not interactable.
  static bool allowsInteraction(const GameObject* object);
  /// False when an enabled group on the object or above it does not block raycasts.
  static bool allowsRaycasts(const GameObject* object);
};

}  // namespace ax
