#pragma once
// Scene queries on the current world's physics, as the game's sight checks use
// them. They see the colliders as of the last physics step (plus colliders
// enabled, disabled or created since), and see triggers unless told not to.
#include <limits>
#include <vector>

#include "engine/core/math.h"
#include "engine/physics/physics_types.h"

namespace ax {

class Collider;
class Transform;

struct RaycastHit {
  Collider* collider = nullptr;
  Transform* transform = nullptr;  // the collider's object's transform
  Vec3 point{};
  Vec3 normal{};
  float distance = 0.0f;
};

class Physics {
 public:
  static constexpr float kInfinity = std::numeric_limits<float>::infinity();

  /// Colliders on the mask's layers touching the sphere, in a fixed order (oldest collider first).
  static std::vector<Collider*> OverlapSphere(Vec3 position, float radius, uint32_t layerMask = kAllLayers,
                                              QueryTriggers triggers = QueryTriggers::Collide);
  /// True when the ray meets a collider on the mask's layers within maxDistance.
  static bool Raycast(Vec3 origin, Vec3 direction, float maxDistance = kInfinity, uint32_t layerMask = kAllLayers,
                      QueryTriggers triggers = QueryTriggers::Collide);
  /// Same, filling hit with the nearest one.
  static bool Raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance = kInfinity,
                      uint32_t layerMask = kAllLayers, QueryTriggers triggers = QueryTriggers::Collide);
};

}  // namespace ax
