/*
 * Answers whether an object may be used or touched by walking from it up to its root.
 */
#include "engine/ui/canvas_group.h"

#include "engine/scene/game_object.h"
#include "engine/scene/registry_fields.h"

namespace ax {

AX_REGISTER(CanvasGroup, alpha, interactable, blocksRaycasts)
AX_OPERATIONS(CanvasGroup, setAlpha, setInteractable, setBlocksRaycasts)

bool CanvasGroup::allowsInteraction(const GameObject* object) {
  // One enabled group that refuses is enough, so an inner group cannot lift an outer one's ban. A
  // null object is allowed.
  for (const Transform* t = object ? object->transform() : nullptr; t; t = t->parent())
    for (CanvasGroup* g : t->gameObject()->getComponents<CanvasGroup>())
      if (g->enabled() && !g->interactable) return false;
  return true;
}

bool CanvasGroup::allowsRaycasts(const GameObject* object) {
  for (const Transform* t = object ? object->transform() : nullptr; t; t = t->parent())
    for (CanvasGroup* g : t->gameObject()->getComponents<CanvasGroup>())
      if (g->enabled() && !g->blocksRaycasts) return false;
  return true;
}

}  // namespace ax
