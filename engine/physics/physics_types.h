#pragma once
// Plain types shared by the physics world and the physics components: ids with
// generations, force modes, axis constraints and query options.
#include <compare>
#include <cstdint>

#include "engine/core/math.h"

namespace ax {

/// A rigid body of a PhysicsWorld. index is the slot plus one (0 names none);
/// generation tells a reused slot apart, so a stale id is refused, not followed.
struct BodyId {
  uint32_t index = 0;
  uint32_t generation = 0;
  constexpr bool isNull() const { return index == 0; }
  constexpr explicit operator bool() const { return index != 0; }
  constexpr uint64_t packed() const { return (uint64_t(index) << 32) | generation; }
  constexpr auto operator<=>(const BodyId&) const = default;
};

/// A collider of a PhysicsWorld; same scheme as BodyId. Ids order by slot, then generation.
struct ColliderId {
  uint32_t index = 0;
  uint32_t generation = 0;
  constexpr bool isNull() const { return index == 0; }
  constexpr explicit operator bool() const { return index != 0; }
  constexpr uint64_t packed() const { return (uint64_t(index) << 32) | generation; }
  constexpr auto operator<=>(const ColliderId&) const = default;
};

/// How addForce interprets its vector.
enum class ForceMode : uint8_t {
  Force,           // newtons: divided by the mass, spread over the next step
  Acceleration,    // units/s²: ignores the mass, spread over the next step
  Impulse,         // newton-seconds: divided by the mass, changes the velocity at once
  VelocityChange,  // units/s: ignores the mass, changes the velocity at once
};

/// World-axis freezes of a body; combine with |.
enum class RigidbodyConstraints : uint32_t {
  None = 0,
  FreezePositionX = 1u << 1,
  FreezePositionY = 1u << 2,
  FreezePositionZ = 1u << 3,
  FreezeRotationX = 1u << 4,
  FreezeRotationY = 1u << 5,
  FreezeRotationZ = 1u << 6,
  FreezePosition = (1u << 1) | (1u << 2) | (1u << 3),
  FreezeRotation = (1u << 4) | (1u << 5) | (1u << 6),
  FreezeAll = FreezePosition | FreezeRotation,
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
  return RigidbodyConstraints(uint32_t(a) | uint32_t(b));
}
constexpr RigidbodyConstraints operator&(RigidbodyConstraints a, RigidbodyConstraints b) {
  return RigidbodyConstraints(uint32_t(a) & uint32_t(b));
}
constexpr RigidbodyConstraints operator~(RigidbodyConstraints a) {
  return RigidbodyConstraints(~uint32_t(a) & uint32_t(RigidbodyConstraints::FreezeAll));
}
/// True when every flag of `flags` is set in `value`.
constexpr bool hasAll(RigidbodyConstraints value, RigidbodyConstraints flags) {
  return (uint32_t(value) & uint32_t(flags)) == uint32_t(flags);
}

enum class ColliderShape : uint8_t { Box, Sphere, Capsule };

/// A collider's shape in its object's local space, before the object's scale.
struct ColliderGeometry {
  ColliderShape shape = ColliderShape::Box;
  Vec3 center{};        // offset from the object's origin
  Vec3 size{1, 1, 1};   // box: full edge lengths
  float radius = 0.5f;  // sphere and capsule
  float height = 2.0f;  // capsule: end to end, caps included
  int direction = 1;    // capsule axis: 0 = x, 1 = y, 2 = z

  static ColliderGeometry box(Vec3 size, Vec3 center = {}) { return {ColliderShape::Box, center, size, 0.5f, 2.0f, 1}; }
  static ColliderGeometry sphere(float radius, Vec3 center = {}) {
    return {ColliderShape::Sphere, center, {1, 1, 1}, radius, 2.0f, 1};
  }
  static ColliderGeometry capsule(float radius, float height, Vec3 center = {}, int direction = 1) {
    return {ColliderShape::Capsule, center, {1, 1, 1}, radius, height, direction};
  }
  constexpr bool operator==(const ColliderGeometry&) const = default;
};

/// Whether a query sees trigger colliders (by default it does).
enum class QueryTriggers : uint8_t { Collide, Ignore };

constexpr uint32_t kAllLayers = 0xffffffffu;
/// The mask that sees only `layer` (0..31).
constexpr uint32_t layerBit(int layer) { return layer >= 0 && layer < 32 ? 1u << layer : 0u; }

}  // namespace ax
