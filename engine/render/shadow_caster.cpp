/*
 * Derives a flat shadow from an object's world matrix and hands it to the renderer. The matrix
 * gives position, heading and scale; an optional downward ray then moves the shadow to the ground
 * and fades it with height. The output may be partly filled on failure, so it is read only after
 * blob() returns true.
 */
#include "engine/render/shadow_caster.h"

#include <algorithm>

#include "engine/physics/physics.h"
#include "engine/render/renderer.h"
#include "engine/scene/registry_fields.h"
#include "engine/scene/transform.h"

namespace ax {

AX_REGISTER(ShadowCaster, size, height, opacity, offset, probeGround, groundLayers, probeDistance)

namespace {
// The probe starts a little above the feet, so ground they sink into is still found.
constexpr float kProbeLift = 0.3f;
}  // namespace

bool ShadowCaster::blob(ShadowBlob& out) const {
  const Transform* t = transform();
  if (!t) return false;
  Mat4 m = t->localToWorld();
  Vec3 x{m.at(0, 0), m.at(1, 0), m.at(2, 0)}, y{m.at(0, 1), m.at(1, 1), m.at(2, 1)},
      z{m.at(0, 2), m.at(1, 2), m.at(2, 2)};
  Vec3 feet = m.transformPoint(offset);
  // The foot print follows the object's turn about the vertical, whatever its tilt.
  Vec3 axis{x.x, 0, x.z};
  Vec3 across{z.x, 0, z.z};
  float ax = length(axis), az = length(across);
  // The x axis is vertical here, so the heading comes from a horizontal perpendicular of z
  // instead.
  if (ax < 1e-6f) {
    axis = Vec3{-across.z, 0, across.x};
    ax = az;
  }
  if (ax < 1e-6f) return false;
  out.ground = feet;
  out.axis = axis * (1.0f / ax);
  out.radii = {size.x * length(x), size.y * length(z)};
  out.height = height * length(y);
  out.opacity = opacity;
  if (probeGround) {
    RaycastHit hit;
    Vec3 from = feet + Vec3{0, kProbeLift, 0};
    // The lift is added to the length so the reach below the feet stays probeDistance.
    if (!Physics::Raycast(from, Vec3{0, -1, 0}, hit, probeDistance + kProbeLift, static_cast<uint32_t>(groundLayers),
                          QueryTriggers::Ignore))
      return false;
    float above = std::max(feet.y - hit.point.y, 0.0f);
    out.ground = Vec3{feet.x, hit.point.y, feet.z};
    // Ground 1.5 below with a probeDistance of 3 halves the opacity.
    out.opacity *= std::clamp(1.0f - above / std::max(probeDistance, 1e-3f), 0.0f, 1.0f);
  }
  return out.radii.x > 0 && out.radii.y > 0 && out.opacity > 0;
}

void ShadowCaster::draw(Renderer& renderer) const {
  ShadowBlob b;
  if (blob(b)) renderer.drawShadow(b);
}

}  // namespace ax
