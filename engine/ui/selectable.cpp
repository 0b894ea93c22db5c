/*
 * Combines a widget's own switch with its canvas groups, and turns the resulting state into a
 * tint.
 */
#include "engine/ui/selectable.h"

#include "engine/scene/game_object.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"

namespace ax {

bool Selectable::isInteractable() const { return interactable && CanvasGroup::allowsInteraction(gameObject()); }

void Selectable::applyState(bool pressed, bool interactableNow) {
  // Disabled wins over pressed, so pressed() turns false once interaction is off, even under a
  // finger.
  pressed_ = pressed && interactableNow;
  if (Graphic* g = targetGraphic.get())
    g->setTint(!interactableNow ? disabledColor : pressed_ ? pressedColor : normalColor);
}

}  // namespace ax
