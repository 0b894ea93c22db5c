/*
 * Forwards a scene body's calls to the physics world and hands the component to PhysicsSystem as
 * it is enabled and disabled. The velocity, force and setter calls first ask physicsOf for a
 * world, so without a body or a current system the getters give zero and the other calls reach no
 * physics. The setters of designer fields store the field first in either case.
 */
#include "engine/physics/rigidbody.h"

#include "engine/physics/physics_system.h"
#include "engine/scene/registry_fields.h"

namespace ax {

AX_REGISTER(Rigidbody, mass, drag, angularDrag, useGravity, isKinematic, continuousCollision, constraints)

namespace {
// The physics world holding the body, when it has one.
PhysicsWorld* physicsOf(BodyId body) {
  if (body.isNull()) return nullptr;
  PhysicsSystem* s = PhysicsSystem::current();
  return s ? &s->physics() : nullptr;
}
}  // namespace

void Rigidbody::onEnable() {
  if (World* w = World::current()) PhysicsSystem::of(*w).enable(*this);
}

void Rigidbody::onDisable() {
  if (PhysicsSystem* s = PhysicsSystem::current()) s->disable(*this);
}

void Rigidbody::onDestroy() { onDisable(); }

Vec3 Rigidbody::velocity() const {
  PhysicsWorld* p = physicsOf(body_);
  return p ? p->velocity(body_) : Vec3{};
}

void Rigidbody::setVelocity(Vec3 v) {
  // Nothing is kept when there is no body: a velocity set then is lost, unlike a mass or drag,
  // whose field stays.
  if (PhysicsWorld* p = physicsOf(body_)) p->setVelocity(body_, v);
}

Vec3 Rigidbody::angularVelocity() const {
  PhysicsWorld* p = physicsOf(body_);
  return p ? p->angularVelocity(body_) : Vec3{};
}

void Rigidbody::setAngularVelocity(Vec3 v) {
  if (PhysicsWorld* p = physicsOf(body_)) p->setAngularVelocity(body_, v);
}

void Rigidbody::addForce(Vec3 force, ForceMode mode) {
  if (PhysicsWorld* p = physicsOf(body_)) p->addForce(body_, force, mode);
}

void Rigidbody::setKinematic(bool kinematic) {
  isKinematic = kinematic;
  // The assignment inside the call records the value as sent, so the push of changed fields before
  // the next step does not see it as a change.
  if (PhysicsWorld* p = physicsOf(body_)) p->setKinematic(body_, sentKinematic_ = kinematic);
}

void Rigidbody::setConstraints(RigidbodyConstraints c) {
  constraints = c;
  if (PhysicsWorld* p = physicsOf(body_)) p->setConstraints(body_, sentConstraints_ = c);
}

void Rigidbody::setMass(float m) {
  mass = m;
  if (PhysicsWorld* p = physicsOf(body_)) p->setMass(body_, sentMass_ = m);
}

void Rigidbody::setDrag(float d) {
  drag = d;
  if (PhysicsWorld* p = physicsOf(body_)) p->setDrag(body_, sentDrag_ = d);
}

void Rigidbody::setUseGravity(bool g) {
  useGravity = g;
  if (PhysicsWorld* p = physicsOf(body_)) p->setUseGravity(body_, sentGravity_ = g);
}

}  // namespace ax
