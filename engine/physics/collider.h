#pragma once
// Colliders: a box, sphere or capsule on a scene object. A collider on an
// object with a Rigidbody, or on a child of one, moves with that body; any
// other is static (it can still be moved by hand through its transform).
// Its object's layer is the layer queries select; its object's tag tells
// contact handlers what it is. Disabling the component (or deactivating the
// object) takes it out of contacts and queries at once.
//
// Contacts reach onCollisionEnter / onTriggerEnter of the enabled components
// on the collider's object and, when the collider sits on a child of its body,
// on the body's object too (once each), right after the physics step. The
// Collision names the other object and collider; its point and normal (from
// the other collider towards this one) come from the deepest contact point,
// and relativeVelocity is left zero.
#include "engine/core/math.h"
#include "engine/physics/physics_types.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/scene/registry.h"

namespace ax {

class PhysicsSystem;
class Rigidbody;

class Collider : public Component {
 public:
  Vec3 center{};           // offset in the object's local space
  bool isTrigger = false;  // reported, never pushes

  /// The body this collider moves with, or nullptr for a static collider.
  Rigidbody* attachedRigidbody() const;
  /// The collider in the physics world (null while disabled or not yet live).
  ColliderId colliderId() const { return id_; }
  /// Makes the collider a trigger (or not) at once.
  void setTrigger(bool trigger);
  /// The shape in the object's local space, before its scale.
  virtual ColliderGeometry geometry() const = 0;

  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

 private:
  friend class PhysicsSystem;
  ColliderId id_{};
  Ref<Rigidbody> body_;
  uint64_t placementSignature_ = 0;  // of the transform chain at the last sync
  // What the physics world was last told, to push only changes.
  ColliderGeometry sentGeometry_{};
  bool sentTrigger_ = false;
  int sentLayer_ = 0;
};

class BoxCollider : public Collider {
  AX_COMPONENT(BoxCollider)

 public:
  Vec3 size{1, 1, 1};
  ColliderGeometry geometry() const override { return ColliderGeometry::box(size, center); }
};

class SphereCollider : public Collider {
  AX_COMPONENT(SphereCollider)

 public:
  float radius = 0.5f;
  ColliderGeometry geometry() const override { return ColliderGeometry::sphere(radius, center); }
};

class CapsuleCollider : public Collider {
  AX_COMPONENT(CapsuleCollider)

 public:
  float radius = 0.5f;
  float height = 2.0f;  // end to end, caps included
  int direction = 1;    // 0 = x, 1 = y, 2 = z
  ColliderGeometry geometry() const override { return ColliderGeometry::capsule(radius, height, center, direction); }
};

}  // namespace ax
