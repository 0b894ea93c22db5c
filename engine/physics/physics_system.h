#pragma once
// The world system that runs the physics of a scene: before each fixed step it
// hands transform changes to the physics (bodies moved by hand, colliders
// placed, scaled, resized, relayered), steps it once, writes the bodies' poses
// back to their transforms, then calls the contact hooks of both sides of every
// contact that began, solid ones first, in collider order. A contact whose
// collider was destroyed, disabled or deactivated earlier in the step (also by
// an earlier hook) is skipped.
//
// The physics components add the system to their world on first use.
#include <vector>

#include "engine/physics/physics_world.h"
#include "engine/scene/world.h"

namespace ax {

class Collider;
class Rigidbody;

class PhysicsSystem : public WorldSystem {
 public:
  PhysicsSystem();
  ~PhysicsSystem() override;

  /// The world's physics system, added on first use.
  static PhysicsSystem& of(World& world);
  /// The current world's physics system, or nullptr when nothing physical was ever made in it.
  static PhysicsSystem* current();

  PhysicsWorld& physics() { return physics_; }
  /// The component behind a collider id of this world, or nullptr.
  Collider* colliderOf(ColliderId id) const;

  void fixedStep(World& world, float dt) override;

  // Used by the components.
  void enable(Rigidbody& rb);
  void disable(Rigidbody& rb);
  void enable(Collider& c);
  void disable(Collider& c);
  void destroyed(Collider& c);

 private:
  void attach(Collider& c);
  void refresh(Collider& c);
  void syncBodies();
  void syncColliders();
  void writeBack();
  void dispatch(const std::vector<ContactPair>& pairs, bool trigger);
  void compact();

  PhysicsWorld physics_;
  std::vector<Rigidbody*> bodies_;  // in the order they came to life; null once gone
  std::vector<Collider*> colliders_;
  bool attachmentsDirty_ = false;
  bool listsDirty_ = false;
};

}  // namespace ax
