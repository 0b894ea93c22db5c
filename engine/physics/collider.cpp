/*
 * Registers the collider shapes with their fields and reports each collider's enabling, disabling
 * and destruction to the physics system.
 */
#include "engine/physics/collider.h"

#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/registry_fields.h"

namespace ax {

AX_REGISTER(BoxCollider, center, size, isTrigger)
AX_REGISTER(SphereCollider, center, radius, isTrigger)
AX_REGISTER(CapsuleCollider, center, radius, height, direction, isTrigger)

Rigidbody* Collider::attachedRigidbody() const { return body_.get(); }

void Collider::onEnable() {
  if (World* w = World::current()) PhysicsSystem::of(*w).enable(*this);
}

void Collider::onDisable() {
  if (PhysicsSystem* s = PhysicsSystem::current()) s->disable(*this);
}

void Collider::onDestroy() {
  if (PhysicsSystem* s = PhysicsSystem::current()) s->destroyed(*this);
}

void Collider::setTrigger(bool trigger) {
  isTrigger = trigger;
  PhysicsSystem* s = PhysicsSystem::current();
  // Forwards the flag only once the collider has a physics id; until then just isTrigger changes.
  // sentTrigger_ records the value last passed on here.
  if (s && !id_.isNull()) s->physics().setTrigger(id_, sentTrigger_ = trigger);
}

}  // namespace ax
