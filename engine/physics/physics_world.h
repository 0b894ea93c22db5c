#pragma once
// The rigid-body world of a stage: bodies, colliders, contact begins and
// queries, on Bullet (kept out of this header).
//
// Rules the game relies on:
// - step(dt) runs exactly one simulation step of dt; gravity is (0, -9.81, 0);
//   bodies never sleep. The same calls in the same order give bit-identical
//   results, and nothing here depends on pointer order.
// - A collider is static (no body) or attached to a body, with a pose relative
//   to the body's origin (the collider sits on the body's object or a child).
//   Static colliders never meet each other; kinematic bodies meet dynamic
//   bodies and triggers only; a body's own colliders never meet each other.
// - Triggers push nothing; they are only reported. A disabled collider neither
//   touches nor is found by queries.
// - After each step, solidContactBegins() and triggerContactBegins() list the
//   pairs that touch now and did not touch after the previous step, each once,
//   sorted by collider id. A touch missing for up to three steps (60 ms) goes
//   on rather than beginning again: resting contacts blink in Bullet. A
//   collider destroyed or disabled before the step is in none of the lists, and
//   touching again after it is enabled is a new begin. The lists stay as they
//   are until the next step, so they may name colliders destroyed or disabled
//   since: check before acting.
// - Drag scales a dynamic body's velocity by 1 / (1 + drag * dt) at the start
//   of each step (angular drag likewise), before gravity and forces act.
// - Impulse and VelocityChange change the velocity at once; Force and
//   Acceleration are spent in the next step. A kinematic body ignores both and
//   setVelocity; setBodyPose moves any body at once, keeping its velocity.
// - Queries see triggers unless told not to, ignore colliders that contain the
//   ray's origin, and return colliders sorted by id. They test the exact shapes
//   (Bullet's margins play no part) and see every change made so far.
// - A body's centre of mass is its origin; its inertia comes from the bounds of
//   its solid colliders.
// Bad input (stale ids, non-finite numbers, layers outside 0..31) is refused
// with one "[error] physics: ..." log line and a harmless result.
// Main thread only: queries reuse internal scratch space.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/physics/physics_types.h"

namespace ax {

struct BodyDesc {
  Vec3 position{};
  Quat rotation{};
  float mass = 1.0f;
  float drag = 0.0f;
  float angularDrag = 0.05f;
  bool useGravity = true;
  bool isKinematic = false;
  // Swept against the solids it moves past in a step (see setContinuous).
  bool continuous = false;
  RigidbodyConstraints constraints = RigidbodyConstraints::None;
  uint64_t owner = 0;  // opaque to the world; the scene uses it to find the object
  std::string name;    // what a refusal's log line calls it (the object's path); may be empty
};

struct ColliderDesc {
  ColliderGeometry geometry{};
  Vec3 scale{1, 1, 1};  // the world scale of the collider's object
  BodyId body{};        // none: a static collider
  // World pose when static; pose relative to the body's origin when attached.
  Vec3 position{};
  Quat rotation{};
  bool isTrigger = false;
  bool enabled = true;
  int layer = 0;       // 0..31, what query layer masks select
  uint64_t owner = 0;  // opaque to the world; the scene uses it to find the object
  std::string name;    // what a refusal's log line calls it (the object's path); may be empty
};

/// One pair of colliders that started touching; a < b. The point and normal
/// come from the deepest contact point: the normal points from b towards a.
struct ContactPair {
  ColliderId a, b;
  Vec3 point{};
  Vec3 normal{};
};

struct RaycastResult {
  ColliderId collider{};
  Vec3 point{};
  Vec3 normal{};
  float distance = 0.0f;
};

class PhysicsWorld {
 public:
  static constexpr float kFixedStep = 0.02f;
  static constexpr Vec3 kGravity{0.0f, -9.81f, 0.0f};

  PhysicsWorld();
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  /// Runs exactly one simulation step of dt seconds (0 does nothing), then collects contact begins.
  void step(float dt = kFixedStep);

  // Bodies.
  /// Creates a rigid body; a mass at or below zero is refused (null id).
  BodyId createBody(const BodyDesc& desc);
  /// Destroys a body; its colliders stay, as static colliders where they are now.
  void destroyBody(BodyId id);
  /// True while the id names a live body (never logs).
  bool isValid(BodyId id) const;
  /// Moves a body at once (a teleport: no velocity is derived from the jump).
  void setBodyPose(BodyId id, Vec3 position, Quat rotation);
  /// Where the body's origin is (zero for a bad id).
  Vec3 bodyPosition(BodyId id) const;
  /// The body's rotation (identity for a bad id).
  Quat bodyRotation(BodyId id) const;
  /// Linear velocity; frozen axes are zeroed. Ignored by kinematic bodies.
  void setVelocity(BodyId id, Vec3 velocity);
  /// Linear velocity in units per second.
  Vec3 velocity(BodyId id) const;
  /// Angular velocity in radians per second; frozen axes are zeroed.
  void setAngularVelocity(BodyId id, Vec3 velocity);
  /// Angular velocity in radians per second.
  Vec3 angularVelocity(BodyId id) const;
  /// Adds a force in the given mode (see ForceMode); ignored by kinematic bodies.
  void addForce(BodyId id, Vec3 force, ForceMode mode = ForceMode::Force);
  /// Mass in kilograms; at or below zero is refused.
  void setMass(BodyId id, float mass);
  float mass(BodyId id) const;
  /// Linear drag (see the rules above); negative is refused.
  void setDrag(BodyId id, float drag);
  float drag(BodyId id) const;
  /// Angular drag, applied like the linear one.
  void setAngularDrag(BodyId id, float drag);
  float angularDrag(BodyId id) const;
  /// Whether gravity pulls the body.
  void setUseGravity(BodyId id, bool useGravity);
  bool useGravity(BodyId id) const;
  /// A kinematic body is moved only by setBodyPose; it pushes dynamic bodies but is not pushed.
  void setKinematic(BodyId id, bool kinematic);
  /// True while the body is kinematic.
  bool isKinematic(BodyId id) const;
  /// Continuous collision: a step that would carry the body farther than the sphere inside its
  /// solid colliders is swept, and the body stops where that sphere meets a solid, so a fast
  /// body never passes through a thin one (one step's motion would otherwise jump it and the
  /// contact push it out on the far side). The sweep does not rise over what it meets.
  void setContinuous(BodyId id, bool continuous);
  bool continuous(BodyId id) const;
  /// Freezes world axes of motion and rotation; the frozen velocity components are zeroed.
  void setConstraints(BodyId id, RigidbodyConstraints constraints);
  /// The frozen axes.
  RigidbodyConstraints constraints(BodyId id) const;
  /// The owner value given at creation.
  uint64_t bodyOwner(BodyId id) const;

  // Colliders.
  /// Creates a collider; a stale body, bad numbers, a layer outside 0..31 or a static collider
  /// reaching beyond 1e6 units from the origin (outside what queries cover) are refused (null id,
  /// one error line). Moves, shapes and scales that would take a static one there are refused too.
  ColliderId createCollider(const ColliderDesc& desc);
  /// Destroys a collider; its touches end without a report.
  void destroyCollider(ColliderId id);
  /// True while the id names a live collider (never logs).
  bool isValid(ColliderId id) const;
  /// A disabled collider neither touches nor is found; enabled again, its touches begin anew.
  void setEnabled(ColliderId id, bool enabled);
  bool isEnabled(ColliderId id) const;
  /// A trigger is reported but pushes nothing.
  void setTrigger(ColliderId id, bool trigger);
  bool isTrigger(ColliderId id) const;
  /// World pose of a static collider, or the pose relative to its body's origin.
  void setColliderPose(ColliderId id, Vec3 position, Quat rotation);
  /// Changes the shape (before the scale); negative sizes are refused.
  void setColliderGeometry(ColliderId id, const ColliderGeometry& geometry);
  ColliderGeometry colliderGeometry(ColliderId id) const;
  /// The world scale of the collider's object (boxes scale per axis; spheres by the largest axis).
  void setColliderScale(ColliderId id, Vec3 scale);
  /// Attaches to a body (pose relative to it) or, with a null body, makes it static (world pose).
  void setColliderBody(ColliderId id, BodyId body, Vec3 position, Quat rotation);
  /// The body it is attached to, or null for a static collider.
  BodyId colliderBody(ColliderId id) const;
  /// The layer (0..31) query masks select.
  void setLayer(ColliderId id, int layer);
  int layer(ColliderId id) const;
  /// The owner value given at creation.
  uint64_t colliderOwner(ColliderId id) const;
  /// World position of the shape's centre (object pose plus scaled center).
  Vec3 colliderWorldCenter(ColliderId id) const;

  // Contacts of the last step.
  /// Pairs of solid colliders that began touching in the last step, sorted.
  const std::vector<ContactPair>& solidContactBegins() const;
  /// Pairs with at least one trigger that began overlapping in the last step, sorted.
  const std::vector<ContactPair>& triggerContactBegins() const;

  // Queries.
  /// Colliders on the mask's layers touching the sphere, sorted by id.
  std::vector<ColliderId> overlapSphere(Vec3 center, float radius, uint32_t layerMask = kAllLayers,
                                        QueryTriggers triggers = QueryTriggers::Collide) const;
  /// Same, into `out` (cleared first); returns the count.
  size_t overlapSphere(Vec3 center, float radius, uint32_t layerMask, std::vector<ColliderId>& out,
                       QueryTriggers triggers = QueryTriggers::Collide) const;
  /// True when a ray hits a collider on the mask's layers within maxDistance.
  bool raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask = kAllLayers,
               QueryTriggers triggers = QueryTriggers::Collide) const;
  /// Same, filling `hit` with the nearest hit (ties go to the lower collider id).
  bool raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask, RaycastResult& hit,
               QueryTriggers triggers = QueryTriggers::Collide) const;

  /// Live bodies and colliders.
  size_t bodyCount() const;
  size_t colliderCount() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ax
