#pragma once
// A soft shadow on the ground under an object: the runner, characters, trees
// and props. It lies at the object's feet (its origin), or, for things that
// move over uneven ground or may fall off it, on whatever a ray straight down
// finds, fading as the object rises and gone when nothing is below. The
// renderer leans it away from the light by part of the object's height, so
// tall things cast longer shadows and heights read from above.
#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/registry.h"

namespace ax {

class Renderer;
struct ShadowBlob;

class ShadowCaster : public Component {
  AX_COMPONENT(ShadowCaster)

 public:
  Vec2 size{0.5f, 0.5f};     // half extents of the foot print along the object's x and z, in its own units
  float height = 1;          // the object's height in its own units
  float opacity = 0.45f;     // darkness in the middle, 0..1
  Vec3 offset;               // from the origin to the middle of the foot print, in the object's own units
  bool probeGround = false;  // find the ground with a ray instead of lying at the origin
  int groundLayers = -1;     // layers the ray hits (a mask; all by default)
  float probeDistance = 3;   // how far below the object the ray looks, in world units

  /// The shadow as it would be drawn now; false when there is none (no ground below, or no size).
  bool blob(ShadowBlob& out) const;
  /// Records the shadow with the renderer.
  void draw(Renderer& renderer) const;
};

}  // namespace ax
