/*
 * Adds speed times the unscaled frame time to the z angle each frame, wrapped so that 355 plus 10
 * becomes 5.
 */
#include "game/ui/Spin.h"

#include <cmath>

#include "engine/core/time.h"
#include "engine/scene/registry_fields.h"

AX_REGISTER(Spin, speed)

void Spin::onUpdate() {
  ax::Transform* t = transform();
  float z = t->localEulerAngles().z + speed * ax::Time::unscaledDeltaTime();
  t->setLocalEulerAngles({0, 0, std::fmod(z, 360.0f)});
}
