#pragma once
// The base of the widgets a touch presses: buttons, toggles, sliders. It tints
// its target graphic for the state it is in (normal, pressed while the finger
// is down on it, disabled when not interactable itself or under a CanvasGroup
// that is not). The interface step decides the state and calls the hooks.
#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/scene/registry.h"
#include "engine/ui/ui_behaviour.h"

namespace ax {

class Graphic;
struct PointerEventData;

class Selectable : public UiBehaviour {
 public:
  UiRole uiRole() const override { return UiRole::Selectable; }

  bool interactable = true;
  /// The graphic the tints go on (usually the widget's own background image).
  Ref<Graphic> targetGraphic;
  Color normalColor = Color::white();
  Color pressedColor = Color(0.78f, 0.78f, 0.78f, 1);
  Color disabledColor = Color(0.78f, 0.78f, 0.78f, 0.5f);

  void setInteractable(bool on) { interactable = on; }
  /// Interactable itself and under no CanvasGroup that forbids it.
  bool isInteractable() const;
  /// True while a touch that began on it is down over it.
  bool pressed() const { return pressed_; }

  // Called by the interface step.
  /// A touch went down on the widget (it is interactable).
  virtual void onPointerDown(const PointerEventData&) {}
  /// The touch that went down on it was released over it.
  virtual void onPointerClick(const PointerEventData&) {}
  /// Sets the pressed state and the tint that goes with it.
  void applyState(bool pressed, bool interactableNow);
  /// Lays out what shows the widget's value (a slider's fill); the interface step calls it every frame.
  virtual void updateLook() {}

 private:
  bool pressed_ = false;
};

}  // namespace ax
