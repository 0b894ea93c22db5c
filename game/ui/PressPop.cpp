/*
 * Hooks the neighbouring button's click once at start and answers each click with an unscaled
 * scale tween.
 */
#include "game/ui/PressPop.h"

#include "engine/scene/registry_fields.h"
#include "engine/scene/tween.h"
#include "engine/ui/button.h"

AX_REGISTER(PressPop, strength, duration)

void PressPop::onStart() {
  if (ax::Button* b = getComponent<ax::Button>()) b->onClick.addListener([this] { Pop(); });
}

void PressPop::Pop() {
  ax::Transform* t = transform();
  // A second press restarts the punch from the resting size.
  ax::tween::kill(t->id());
  t->setLocalScale(ax::Vec3::one());
  // The callback asks this Ref again, since the object may be gone when the punch ends.
  ax::Ref<ax::Transform> keep(t);
  ax::tween::punchScale(t, {strength, strength, strength}, duration, 6, 0.6f).setUnscaled().onComplete([keep] {
    if (ax::Transform* k = keep.get()) k->setLocalScale(ax::Vec3::one());
  });
}
