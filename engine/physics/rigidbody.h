#pragma once
// A rigid body on a scene object: the physics moves the object, and the
// colliders on it and its children move with the body (a collider belongs to
// the nearest Rigidbody among its object and the object's parents).
//
// The designer fields are read when the body is made and again before every
// physics step, so assigning them takes effect at the next step; the setters
// below take effect at once. The physics writes the body's position (and, unless
// every rotation axis is frozen, its rotation) to the transform after each step;
// moving the transform by hand teleports the body at the next step.
#include "engine/core/math.h"
#include "engine/physics/physics_types.h"
#include "engine/scene/component.h"
#include "engine/scene/registry.h"

namespace ax {

class PhysicsSystem;

class Rigidbody : public Component {
  AX_COMPONENT(Rigidbody)

 public:
  float mass = 1.0f;
  float drag = 0.0f;  // velocity scaled by 1 / (1 + drag * dt) each step
  float angularDrag = 0.05f;
  bool useGravity = true;
  bool isKinematic = false;  // moved only through its transform
  // Swept against the solids it passes in a step, so that however fast it goes it never goes
  // through a thin one (PhysicsWorld::setContinuous).
  bool continuousCollision = false;
  RigidbodyConstraints constraints = RigidbodyConstraints::None;

  /// Linear velocity; zero while the body is not in the physics (disabled or inactive).
  Vec3 velocity() const;
  /// Sets the linear velocity; frozen axes stay zero. Ignored while kinematic.
  void setVelocity(Vec3 v);
  /// Angular velocity in radians per second (zero while not in the physics).
  Vec3 angularVelocity() const;
  /// Sets the angular velocity; frozen axes stay zero.
  void setAngularVelocity(Vec3 v);
  /// Adds a force in the given mode (Force: divided by the mass, spread over the next step).
  void addForce(Vec3 force, ForceMode mode = ForceMode::Force);
  /// Kinematic: moved only through its transform, never by forces or contacts.
  void setKinematic(bool kinematic);
  /// Freezes world axes; the frozen velocity components are zeroed at once.
  void setConstraints(RigidbodyConstraints c);
  /// Assign the field and tell the physics at once.
  void setMass(float m);
  void setDrag(float d);
  void setUseGravity(bool g);

  /// The body in the physics world (null while not in it).
  BodyId bodyId() const { return body_; }

  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

 private:
  friend class PhysicsSystem;
  BodyId body_{};
  // What the physics world was last told, to push only changes.
  float sentMass_ = 0, sentDrag_ = 0, sentAngularDrag_ = 0;
  bool sentGravity_ = true, sentKinematic_ = false, sentContinuous_ = false;
  RigidbodyConstraints sentConstraints_ = RigidbodyConstraints::None;
  // The transform's placement when the physics last wrote or read it.
  Vec3 lastPosition_{};
  Quat lastRotation_{};
};

}  // namespace ax
