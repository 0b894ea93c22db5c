// PhysicsWorld's calls on bodies: made, destroyed, placed, pushed and tuned by id; a bad id is
// refused with one error and a safe result.
#include "engine/physics/physics_world.h"

#include "engine/physics/physics_world_impl.h"

namespace ax {

// Every check runs before a slot is taken, so a refused description changes nothing and returns a
// null id. Slots come from the free list first and from the end of the vector otherwise.
BodyId PhysicsWorld::createBody(const BodyDesc& d) {
  if (!Impl::poseOk(d.position, d.rotation, "createBody")) return {};
  if (!finite(d.mass) || d.mass <= 0.0f) {
    fail("createBody", "mass must be greater than zero");
    return {};
  }
  if (!finite(d.drag) || d.drag < 0.0f || !finite(d.angularDrag) || d.angularDrag < 0.0f) {
    fail("createBody", "drag must be a finite number >= 0");
    return {};
  }
  Impl& w = *impl_;
  uint32_t slot;
  if (!w.freeBodies.empty()) {
    slot = w.freeBodies.back();
    w.freeBodies.pop_back();
  } else {
    slot = uint32_t(w.bodies.size());
    w.bodies.emplace_back();
  }
  Impl::BodySlot& b = w.bodies[slot];
  // Raising the generation makes ids from the slot's earlier use stale: an id holding generation 1
  // fails isValid once the slot is reused with generation 2.
  b.generation += 1;
  b.alive = true;
  b.mass = d.mass;
  b.drag = d.drag;
  b.angularDrag = d.angularDrag;
  b.useGravity = d.useGravity;
  b.kinematic = d.isKinematic;
  b.continuous = d.continuous;
  // The mask drops any bits outside FreezeAll, so the stored constraints hold known flags only.
  b.constraints = d.constraints & RigidbodyConstraints::FreezeAll;
  b.owner = d.owner;
  b.empty = std::make_unique<btEmptyShape>();
  b.compound = std::make_unique<btCompoundShape>();
  // A new body has no colliders yet, so it starts on the empty shape with unit inertia. There is
  // no motion state (nullptr), which is why poses are written to and read from the Bullet body
  // directly. Bullet keeps a raw pointer to the shape, so the shape must outlive rb.
  btRigidBody::btRigidBodyConstructionInfo info(d.mass, nullptr, b.empty.get(), btVector3(1, 1, 1));
  info.m_linearDamping = 0.0f;  // drag is applied by step() itself
  info.m_angularDamping = 0.0f;
  b.rb = std::make_unique<btRigidBody>(info);
  b.rb->setUserIndex(kBodyObject);
  // The slot number travels on the Bullet object, giving a way back from it to the BodySlot.
  b.rb->setUserIndex2(int(slot));
  btTransform t(toBt(d.rotation.normalized()), toBt(d.position));
  b.rb->setWorldTransform(t);
  b.rb->setInterpolationWorldTransform(t);
  w.addBody(b);
  w.liveBodies += 1;
  return w.bodyId(slot);
}

// Attached colliders outlive the body. Each is taken out, given its world pose and put back as a
// static collider before the body's own objects are released.
void PhysicsWorld::destroyBody(BodyId id) {
  Impl& w = *impl_;
  Impl::BodySlot* b = w.body(id, "destroyBody");
  if (!b) return;
  w.unbuild(*b);
  const btTransform bw = b->rb->getWorldTransform();
  // Its colliders stay where they are, as static colliders.
  std::vector<uint32_t> attached = b->colliders;
  // The loop runs over a copy, so a change to the body's own list during detach cannot upset it.
  for (uint32_t ci : attached) {
    Impl::ColliderSlot& c = w.colliders[ci];
    w.removeObject(c);
    // Turns the body-relative pose into a world pose. With the body at (10, 0, 0), turned 90
    // degrees about z, a collider at (0, 2, 0) ends up at (8, 0, 0).
    btTransform pose = bw * btTransform(toBt(c.rotation.normalized()), toBt(c.position));
    c.position = toAx(pose.getOrigin());
    c.rotation = toAx(pose.getRotation());
    w.detach(c);
    w.buildShape(c);
    w.setWorld(c, c.local);
    w.addObject(c);
  }
  // The Bullet body goes first because it points at the shapes released after it.
  b->rb.reset();
  b->compound.reset();
  b->empty.reset();
  b->colliders.clear();
  b->children.clear();
  b->alive = false;
  w.freeBodies.push_back(uint32_t(id.index - 1));
  w.liveBodies -= 1;
}

// Ids count from 1, so index 0 is the null id and slot 0 has index 1. The range tests come first
// and keep the vector accesses in bounds.
bool PhysicsWorld::isValid(BodyId id) const {
  return id.index > 0 && id.index <= impl_->bodies.size() && impl_->bodies[id.index - 1].alive &&
         impl_->bodies[id.index - 1].generation == id.generation;
}

// Teleports the body and then has syncBody carry the new pose on. The velocities are not changed
// here, so a moving body keeps its speed.
void PhysicsWorld::setBodyPose(BodyId id, Vec3 position, Quat rotation) {
  Impl::BodySlot* b = impl_->body(id, "setBodyPose");
  if (!b || !Impl::poseOk(position, rotation, "setBodyPose")) return;
  btTransform t(toBt(rotation.normalized()), toBt(position));
  b->rb->setWorldTransform(t);
  // A kinematic body derives its velocity from the last pose: a teleport has none.
  b->rb->setInterpolationWorldTransform(t);
  impl_->syncBody(*b);
}

// A bad id gives the zero vector, which looks the same as a body at the origin; isValid tells them
// apart.
Vec3 PhysicsWorld::bodyPosition(BodyId id) const {
  const Impl::BodySlot* b = impl_->body(id, "bodyPosition");
  return b ? toAx(b->rb->getWorldTransform().getOrigin()) : Vec3{};
}

Quat PhysicsWorld::bodyRotation(BodyId id) const {
  const Impl::BodySlot* b = impl_->body(id, "bodyRotation");
  return b ? toAx(b->rb->getWorldTransform().getRotation()) : Quat{};
}

void PhysicsWorld::setVelocity(BodyId id, Vec3 v) {
  Impl::BodySlot* b = impl_->body(id, "setVelocity");
  if (!b) return;
  if (!finite(v)) {
    fail("setVelocity", "non-finite velocity");
    return;
  }
  // A kinematic body is moved by its pose, so the call is ignored without an error.
  if (b->kinematic) return;
  // The linear factor is zero on a frozen axis: with x frozen, (3, 0, 4) becomes (0, 0, 4).
  b->rb->setLinearVelocity(toBt(v) * b->rb->getLinearFactor());
}

Vec3 PhysicsWorld::velocity(BodyId id) const {
  const Impl::BodySlot* b = impl_->body(id, "velocity");
  return b ? toAx(b->rb->getLinearVelocity()) : Vec3{};
}

void PhysicsWorld::setAngularVelocity(BodyId id, Vec3 v) {
  Impl::BodySlot* b = impl_->body(id, "setAngularVelocity");
  if (!b) return;
  if (!finite(v)) {
    fail("setAngularVelocity", "non-finite velocity");
    return;
  }
  if (b->kinematic) return;
  b->rb->setAngularVelocity(toBt(v) * b->rb->getAngularFactor());
}

Vec3 PhysicsWorld::angularVelocity(BodyId id) const {
  const Impl::BodySlot* b = impl_->body(id, "angularVelocity");
  return b ? toAx(b->rb->getAngularVelocity()) : Vec3{};
}

// The modes differ in whether mass and step time count. For mass 2, a 0.02 s step and a value of
// 10, leaving drag aside, Force adds 0.1 to the velocity, Acceleration 0.2, Impulse 5 and
// VelocityChange 10. The last two act at once.
void PhysicsWorld::addForce(BodyId id, Vec3 force, ForceMode mode) {
  Impl::BodySlot* b = impl_->body(id, "addForce");
  if (!b) return;
  if (!finite(force)) {
    fail("addForce", "non-finite force");
    return;
  }
  if (b->kinematic) return;
  btRigidBody* rb = b->rb.get();
  btVector3 f = toBt(force);
  switch (mode) {
    // Bullet scales accumulated forces by the linear factors and spends them in the next step.
    case ForceMode::Force:
      rb->applyCentralForce(f);
      break;
    case ForceMode::Acceleration:
      // Multiplying by the mass cancels Bullet's later division by it, so heavy and light bodies
      // gain the same speed.
      rb->applyCentralForce(f * b->mass);
      break;
    case ForceMode::Impulse:
      rb->applyCentralImpulse(f);
      break;
    case ForceMode::VelocityChange:
      rb->setLinearVelocity(rb->getLinearVelocity() + f * rb->getLinearFactor());
      break;
  }
}

void PhysicsWorld::setMass(BodyId id, float mass) {
  Impl::BodySlot* b = impl_->body(id, "setMass");
  if (!b) return;
  if (!finite(mass) || mass <= 0.0f) {
    fail("setMass", "mass must be greater than zero");
    return;
  }
  b->mass = mass;
  impl_->configureBody(*b);
  // Bullet stores gravity as a force worked out from the mass, so it is set again after the mass
  // changes.
  b->rb->setGravity(b->useGravity && !b->kinematic ? toBt(kGravity) : btVector3(0, 0, 0));
}

float PhysicsWorld::mass(BodyId id) const {
  const Impl::BodySlot* b = impl_->body(id, "mass");
  return b ? b->mass : 0.0f;
}

void PhysicsWorld::setDrag(BodyId id, float drag) {
  Impl::BodySlot* b = impl_->body(id, "setDrag");
  if (!b) return;
  if (!finite(drag) || drag < 0.0f) {
    fail("setDrag", "drag must be a finite number >= 0");
    return;
  }
  // Storing the value is enough: Bullet's own damping is zero and step() applies the drag.
  b->drag = drag;
}

float PhysicsWorld::drag(BodyId id) const {
  const Impl::BodySlot* b = impl_->body(id, "drag");
  return b ? b->drag : 0.0f;
}

void PhysicsWorld::setAngularDrag(BodyId id, float drag) {
  Impl::BodySlot* b = impl_->body(id, "setAngularDrag");
  if (!b) return;
  if (!finite(drag) || drag < 0.0f) {
    fail("setAngularDrag", "drag must be a finite number >= 0");
    return;
  }
  b->angularDrag = drag;
}

float PhysicsWorld::angularDrag(BodyId id) const {
  const Impl::BodySlot* b = impl_->body(id, "angularDrag");
  return b ? b->angularDrag : 0.0f;
}

void PhysicsWorld::setUseGravity(BodyId id, bool useGravity) {
  Impl::BodySlot* b = impl_->body(id, "setUseGravity");
  if (!b) return;
  // The flag is kept for a kinematic body too, although its gravity is set to zero in the next
  // line.
  b->useGravity = useGravity;
  b->rb->setGravity(useGravity && !b->kinematic ? toBt(kGravity) : btVector3(0, 0, 0));
}

bool PhysicsWorld::useGravity(BodyId id) const {
  const Impl::BodySlot* b = impl_->body(id, "useGravity");
  return b && b->useGravity;
}

void PhysicsWorld::setContinuous(BodyId id, bool continuous) {
  if (Impl::BodySlot* b = impl_->body(id, "setContinuous")) b->continuous = continuous;
}

bool PhysicsWorld::continuous(BodyId id) const {
  const Impl::BodySlot* b = impl_->body(id, "continuous");
  return b && b->continuous;
}

void PhysicsWorld::setKinematic(BodyId id, bool kinematic) {
  Impl& w = *impl_;
  Impl::BodySlot* b = w.body(id, "setKinematic");
  if (!b || b->kinematic == kinematic) return;
  // Bullet sorts bodies into moving and fixed ones when they enter the world.
  w.unbuild(*b);
  // The flag changes between unbuild and build, so the body leaves the world as one kind and
  // enters it as the other.
  b->kinematic = kinematic;
  if (kinematic) {
    b->rb->setLinearVelocity(btVector3(0, 0, 0));
    b->rb->setAngularVelocity(btVector3(0, 0, 0));
    // With the previous pose equal to the current one, no velocity is derived from movement made
    // before the switch.
    b->rb->setInterpolationWorldTransform(b->rb->getWorldTransform());
  }
  w.build(*b);
}

bool PhysicsWorld::isKinematic(BodyId id) const {
  const Impl::BodySlot* b = impl_->body(id, "isKinematic");
  return b && b->kinematic;
}

void PhysicsWorld::setConstraints(BodyId id, RigidbodyConstraints constraints) {
  Impl::BodySlot* b = impl_->body(id, "setConstraints");
  if (!b) return;
  b->constraints = constraints & RigidbodyConstraints::FreezeAll;
  btRigidBody* rb = b->rb.get();
  rb->setLinearFactor(linearFactors(b->constraints));
  rb->setAngularFactor(angularFactors(b->constraints));
  // Velocity already present on a newly frozen axis is removed here; the factors alone would only
  // hold back later changes.
  rb->setLinearVelocity(rb->getLinearVelocity() * rb->getLinearFactor());
  rb->setAngularVelocity(rb->getAngularVelocity() * rb->getAngularFactor());
  rb->updateInertiaTensor();
}

RigidbodyConstraints PhysicsWorld::constraints(BodyId id) const {
  const Impl::BodySlot* b = impl_->body(id, "constraints");
  return b ? b->constraints : RigidbodyConstraints::None;
}

uint64_t PhysicsWorld::bodyOwner(BodyId id) const {
  const Impl::BodySlot* b = impl_->body(id, "bodyOwner");
  return b ? b->owner : 0;
}

// Counts living bodies, not slots, since freed slots stay in the vector for reuse.
size_t PhysicsWorld::bodyCount() const { return impl_->liveBodies; }

}  // namespace ax
