/*
 * Packs the component's colour, intensity and facing into a DirectionalLight; without a transform
 * it faces world forward.
 */
#include "engine/render/light.h"

#include "engine/scene/registry_fields.h"
#include "engine/scene/transform.h"

namespace ax {

AX_REGISTER(Light, color, intensity)

DirectionalLight Light::directional() const {
  DirectionalLight d;
  d.direction = transform() ? transform()->forward() : Vec3::forward();
  d.color = color;
  d.intensity = intensity;
  return d;
}

}  // namespace ax
