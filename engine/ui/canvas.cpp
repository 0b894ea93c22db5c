/*
 * Fits a canvas to the window area inside the insets, storing its scale and centred rect and
 * placing its Transform there, and tells the current world's UiSystem when the canvas is enabled
 * or disabled.
 */
#include "engine/ui/canvas.h"

#include <algorithm>

#include "engine/scene/game_object.h"
#include "engine/scene/registry_fields.h"
#include "engine/scene/world.h"
#include "engine/ui/ui_system.h"

namespace ax {

AX_REGISTER(Canvas, referenceResolution, sortingOrder)

float Canvas::scaleFor(Vec2 window, Vec2 reference) {
  // The negated tests also catch NaN; returning 1 keeps the division by scale_ in fit finite.
  if (!(reference.x > 0) || !(reference.y > 0) || !(window.x > 0) || !(window.y > 0)) return 1.0f;
  return std::min(window.x / reference.x, window.y / reference.y);
}

void Canvas::fit(Vec2 window, const SafeInsets& insets) {
  // Window pixels count up from the bottom, so the top inset is taken off the far end.
  Vec2 safe{window.x - insets.left - insets.right, window.y - insets.top - insets.bottom};
  if (!(safe.x > 0) || !(safe.y > 0)) safe = window;
  // With a 1080x2340 window and a top inset of 100, safe is 1080x2240, the scale min(1, 1.17) = 1,
  // and the centre (540, 1120).
  scale_ = scaleFor(safe, referenceResolution);
  Vec2 size = safe / scale_;
  rect_ = {-size.x * 0.5f, -size.y * 0.5f, size.x, size.y};
  Transform* t = transform();
  Vec3 centre{insets.left + safe.x * 0.5f, insets.bottom + safe.y * 0.5f, 0};
  if (t->position() != centre) t->setPosition(centre);
  if (t->localScale() != Vec3{scale_, scale_, 1}) t->setLocalScale({scale_, scale_, 1});
}

void Canvas::onEnable() {
  if (World* w = World::current()) UiSystem::of(*w).canvasEnabled(this);
}

void Canvas::onDisable() {
  // The lookup can yield null, so it is tested before use.
  if (World* w = World::current())
    if (UiSystem* ui = w->system<UiSystem>()) ui->canvasDisabled(this);
}

}  // namespace ax
