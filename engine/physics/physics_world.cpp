// The Bullet side of PhysicsWorld: its world, shapes, bodies and collision objects as they are
// built, attached and rebuilt, the step with its sweep and the contact begins it collects. The
// calls by id are in physics_bodies.cpp and physics_colliders.cpp, the queries in
// physics_queries.cpp.
#include "engine/physics/physics_world.h"

#include <cstdio>

#include "engine/physics/physics_world_impl.h"

namespace ax {
namespace {

// geometryOk lets zero sizes and scales through, so buildShape raises them to this value: a box of
// size 0 x 2 x 2 at scale 1 gets half extents 0.001, 1, 1.
constexpr float kMinExtent = 1e-3f;  // smallest half size or radius a shape gets
constexpr float kBoxMargin = 0.04f;  // Bullet's default, lowered for thin boxes
// Bullet's resting contacts blink out for a step now and then (a body settling
// exactly onto a face): a touch missing for up to this many steps goes on.
constexpr uint8_t kContactGraceSteps = 3;

}  // namespace

PhysicsWorld::Impl::Impl() {
  // This does not reach the bodies: configureBody flags each one to ignore the world's gravity,
  // and addBody gives it its own.
  world.setGravity(toBt(kGravity));
  filter.impl = this;
  world.getPairCache()->setOverlapFilterCallback(&filter);
  // Static colliders sleep and get their bounds refreshed only when moved.
  world.setForceUpdateAllAabbs(false);
}

// The Bullet world holds raw pointers to objects owned by the slots, so they are taken out before
// the slots are freed.
PhysicsWorld::Impl::~Impl() {
  for (auto& c : colliders)
    if (c.object && c.inWorld) world.removeCollisionObject(c.object.get());
  for (auto& b : bodies)
    if (b.rb && b.inWorld) world.removeRigidBody(b.rb.get());
}

// Turns an id into its slot, or reports through fail and returns nullptr. The null test comes
// first because index - 1 would wrap around at 0. Id 3/2 means bodies[2] at generation 2; once
// that slot has been reused its generation is 3 and the old id is refused.
PhysicsWorld::Impl::BodySlot* PhysicsWorld::Impl::body(BodyId id, const char* where) {
  if (id.isNull()) {
    fail(where, "no body (null id)");
    return nullptr;
  }
  if (id.index > bodies.size() || !bodies[id.index - 1].alive || bodies[id.index - 1].generation != id.generation) {
    fail(where, "stale or unknown body id " + std::to_string(id.index) + "/" + std::to_string(id.generation));
    return nullptr;
  }
  return &bodies[id.index - 1];
}

PhysicsWorld::Impl::ColliderSlot* PhysicsWorld::Impl::collider(ColliderId id, const char* where) {
  if (id.isNull()) {
    fail(where, "no collider (null id)");
    return nullptr;
  }
  if (id.index > colliders.size() || !colliders[id.index - 1].alive ||
      colliders[id.index - 1].generation != id.generation) {
    fail(where, "stale or unknown collider id " + std::to_string(id.index) + "/" + std::to_string(id.generation));
    return nullptr;
  }
  return &colliders[id.index - 1];
}

// Shares the checks of the overload above, which only reads the slots, and hands the result out as
// const again.
const PhysicsWorld::Impl::ColliderSlot* PhysicsWorld::Impl::collider(ColliderId id, const char* where) const {
  return const_cast<Impl*>(this)->collider(id, where);
}

// Checks every field whatever the shape, so a sphere with a negative box size is refused too. Zero
// sizes pass, as buildShape raises them to kMinExtent.
bool PhysicsWorld::Impl::geometryOk(const ColliderGeometry& g, const char* where) {
  if (!finite(g.center) || !finite(g.size) || !finite(g.radius) || !finite(g.height)) {
    fail(where, "non-finite collider geometry");
    return false;
  }
  if (g.size.x < 0 || g.size.y < 0 || g.size.z < 0 || g.radius < 0 || g.height < 0) {
    fail(where, "negative collider size");
    return false;
  }
  if (g.direction < 0 || g.direction > 2) {
    fail(where, "capsule direction must be 0, 1 or 2");
    return false;
  }
  return true;
}

bool PhysicsWorld::Impl::layerOk(int layer, const char* where) {
  if (layer < 0 || layer > 31) {
    fail(where, "layer " + std::to_string(layer) + " outside 0..31");
    return false;
  }
  return true;
}

bool PhysicsWorld::Impl::poseOk(Vec3 p, Quat r, const char* where) {
  if (!finite(p) || !usableRotation(r)) {
    fail(where, "non-finite position or rotation");
    return false;
  }
  return true;
}

bool PhysicsWorld::Impl::withinReach(const ColliderGeometry& g, Vec3 scale, Vec3 position, const std::string& where) {
  // A bound that holds whatever the rotation, in double so that nothing here overflows: the
  // farthest coordinate of the position plus the shape's reach around it.
  auto absMax = [](Vec3 v) {
    return std::max({std::fabs(double(v.x)), std::fabs(double(v.y)), std::fabs(double(v.z))});
  };
  const double s = absMax(scale);
  const double around =
      std::sqrt(3.0) * s * (absMax(g.center) + std::max({double(g.size.x), double(g.size.y), double(g.size.z)}) * 0.5) +
      s * (double(g.radius) + double(g.height) * 0.5);
  const double reach = absMax(position) + around;
  if (reach <= kStaticReach) return true;
  char far[32];
  std::snprintf(far, sizeof far, "%g", reach);
  fail(where.c_str(), std::string("a static collider reaching ") + far +
                          " units from the origin is beyond the 1e6 that physics queries cover; refused");
  return false;
}

// Bakes the object's scale into a new Bullet shape and works out c.local, the shape's pose
// relative to the body, or in the world for a static collider. The old shape is replaced, so no
// compound or world object may still be using it: run this inside reshape or before the collider
// is added. The cached world pose is not touched; setWorld has to follow.
void PhysicsWorld::Impl::buildShape(ColliderSlot& c) {
  const ColliderGeometry& g = c.geometry;
  // A mirrored (negative) scale keeps the size positive here, while the centre offset below uses
  // the signed scale and so does flip sides.
  Vec3 s{std::fabs(c.scale.x), std::fabs(c.scale.y), std::fabs(c.scale.z)};
  switch (g.shape) {
    case ColliderShape::Box: {
      btVector3 half(std::max(g.size.x * s.x * 0.5f, kMinExtent), std::max(g.size.y * s.y * 0.5f, kMinExtent),
                     std::max(g.size.z * s.z * 0.5f, kMinExtent));
      auto box = std::make_unique<btBoxShape>(half);
      // The margin lies inside the box, so it must stay below the smallest half extent. A half
      // extent of 0.02 gives a margin of 0.01, and one of 1 keeps 0.04.
      box->setMargin(std::min(kBoxMargin, float(half[half.minAxis()]) * 0.5f));
      c.shape = std::move(box);
      c.halfExtents = half;
      break;
    }
    case ColliderShape::Sphere:
      // A sphere cannot be stretched, so the largest scale wins: radius 0.5 at scale (1, 3, 2)
      // becomes 1.5.
      c.radius = std::max(g.radius * std::max({s.x, s.y, s.z}), kMinExtent);
      c.shape = std::make_unique<btSphereShape>(c.radius);
      break;
    case ColliderShape::Capsule: {
      int axis = g.direction;
      // The radius follows the larger scale of the two axes across the capsule. For direction 1
      // these are axes 2 and 0.
      float radial = std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
      c.radius = std::max(g.radius * radial, kMinExtent);
      // Half the distance between the cap centres. Height 2 and radius 0.5 at scale 1 give 1 - 0.5
      // = 0.5, hence a segment of 1. A capsule lower than its diameter ends at 0, which makes it a
      // sphere.
      c.halfHeight = std::max(g.height * s[axis] * 0.5f - c.radius, 0.0f);
      float segment = c.halfHeight * 2.0f;
      if (axis == 0) c.shape = std::make_unique<btCapsuleShapeX>(c.radius, segment);
      else if (axis == 2) c.shape = std::make_unique<btCapsuleShapeZ>(c.radius, segment);
      else c.shape = std::make_unique<btCapsuleShape>(c.radius, segment);
      break;
    }
  }
  btQuaternion rot = toBt(c.rotation.normalized());
  // The centre is an offset in the object's own axes, so it is scaled and then rotated before the
  // position is added.
  btVector3 offset = quatRotate(rot, toBt(ax::scale(g.center, c.scale)));
  c.local = btTransform(rot, toBt(c.position) + offset);
}

// Caches the world pose and the axis-aligned bounds of the collider. It does not move the Bullet
// object; callers copy c.world to it where there is one.
void PhysicsWorld::Impl::setWorld(ColliderSlot& c, const btTransform& t) {
  c.world = t;
  const btMatrix3x3& b = t.getBasis();
  btVector3 ext;
  switch (c.geometry.shape) {
    case ColliderShape::Box:
      // The absolute rotation matrix gives the largest reach of any corner along each world axis.
      // Half extents (1, 1, 1) turned 45 degrees about y reach about 1.414 along x and z and still
      // 1 along y.
      ext = b.absolute() * c.halfExtents;
      break;
    case ColliderShape::Sphere:
      ext = btVector3(c.radius, c.radius, c.radius);
      break;
    case ColliderShape::Capsule:
      // The axis column scaled by halfHeight is the reach of the cap centres, and the radius is
      // added all round. An upright capsule with halfHeight 0.5 and radius 0.5 gets (0.5, 1, 0.5).
      ext = b.getColumn(c.geometry.direction).absolute() * c.halfHeight + btVector3(c.radius, c.radius, c.radius);
      break;
  }
  c.boundsMin = t.getOrigin() - ext;
  c.boundsMax = t.getOrigin() + ext;
}

// Puts a collider into the world as a Bullet object of its own: a static collider or a trigger
// riding on a body. It does nothing for a disabled collider, one without an object of its own or
// one already in, so reshape can call it in every case.
void PhysicsWorld::Impl::addObject(ColliderSlot& c) {
  if (!c.enabled || !ownObject(c) || c.inWorld) return;
  if (!c.object) c.object = std::make_unique<btCollisionObject>();
  btCollisionObject* o = c.object.get();
  o->setCollisionShape(c.shape.get());
  // resolve reads these two indices to get from a Bullet object back to its collider slot, so they
  // must be set before the object can produce contacts.
  o->setUserIndex(c.body ? kAttachedTrigger : kStaticCollider);
  o->setUserIndex2(int(slotOf(c)));
  int flags = btCollisionObject::CF_STATIC_OBJECT;
  // Bullet still finds contact points for such an object but does not push anything away, which is
  // how triggers get their begins.
  if (c.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  o->setCollisionFlags(flags);
  setWorld(c, c.body ? bodyTransform(c) * c.local : c.local);
  o->setWorldTransform(c.world);
  o->setInterpolationWorldTransform(c.world);
  // A static collider sleeps (its bounds are refreshed when moved); a trigger
  // riding on a body is refreshed every step.
  o->forceActivationState(c.body ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
  world.addCollisionObject(o);
  c.inWorld = true;
  if (!c.body) indexStatic(c);
}

// Keeps the Bullet object for a later addObject, which gives it the current shape again. A
// collider that is not in the world is accepted.
void PhysicsWorld::Impl::removeObject(ColliderSlot& c) {
  if (c.object && c.inWorld) world.removeCollisionObject(c.object.get());
  c.inWorld = false;
  leaveGrid(c);
  c.home = kHomeNone;
}

// Writes mass, inertia, flags and axis factors from the slot to the Bullet body. setMassProps
// changes the static flag itself, but flags was read before that call and is written back after
// it, so both branches have to set or clear that bit themselves.
void PhysicsWorld::Impl::configureBody(BodySlot& b) {
  btRigidBody* rb = b.rb.get();
  int flags = rb->getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT);
  if (b.kinematic) {
    rb->setMassProps(0.0f, btVector3(0, 0, 0));
    flags |= btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT;
  } else {
    // Used while the body has no solid collider, e.g. 0.2 on each axis for mass 2. With zero
    // inertia Bullet would treat the body as impossible to turn by an impulse.
    btVector3 inertia(b.mass * 0.1f, b.mass * 0.1f, b.mass * 0.1f);
    if (!b.children.empty()) b.compound->calculateLocalInertia(b.mass, inertia);
    rb->setMassProps(b.mass, inertia);
    flags &= ~btCollisionObject::CF_STATIC_OBJECT;
  }
  rb->setCollisionFlags(flags);
  // Without this flag addRigidBody would overwrite the body's gravity with the world's, also for
  // bodies that use none.
  rb->setFlags(rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
  rb->setLinearFactor(linearFactors(b.constraints));
  rb->setAngularFactor(angularFactors(b.constraints));
  rb->updateInertiaTensor();
}

void PhysicsWorld::Impl::addBody(BodySlot& b) {
  if (b.inWorld) return;
  // The shape must be chosen before configureBody and before the body enters the world; a body
  // without solid colliders gets the empty shape.
  b.rb->setCollisionShape(b.children.empty() ? static_cast<btCollisionShape*>(b.empty.get())
                                             : static_cast<btCollisionShape*>(b.compound.get()));
  configureBody(b);
  world.addRigidBody(b.rb.get());
  // Bullet stores gravity as a force for the current mass, so this has to come after configureBody
  // has set the mass.
  b.rb->setGravity(b.useGravity && !b.kinematic ? toBt(kGravity) : btVector3(0, 0, 0));
  // Keeps the body from falling asleep, so a changed velocity or force takes effect without waking
  // it first.
  b.rb->forceActivationState(DISABLE_DEACTIVATION);
  b.inWorld = true;
  world.updateSingleAabb(b.rb.get());
}

void PhysicsWorld::Impl::removeBody(BodySlot& b) {
  if (b.inWorld) world.removeRigidBody(b.rb.get());
  b.inWorld = false;
}

// Takes the body out of the world and empties its compound, which holds raw pointers to the
// colliders' shapes. After this a shape may be replaced or freed. The list of attached colliders
// stays, and build refills the compound from it.
void PhysicsWorld::Impl::unbuild(BodySlot& b) {
  removeBody(b);
  while (b.compound->getNumChildShapes() > 0) b.compound->removeChildShapeByIndex(b.compound->getNumChildShapes() - 1);
  b.children.clear();
}

// inWorld doubles as the sign that the compound is complete: only a body taken out by unbuild is
// refilled and added again. Entry i of children is the collider slot of compound child i; resolve
// and setColliderPose depend on the two staying in step.
void PhysicsWorld::Impl::build(BodySlot& b) {
  if (!b.inWorld) {
    for (uint32_t ci : b.colliders) {
      ColliderSlot& c = colliders[ci];
      if (!inCompound(c)) continue;
      b.compound->addChildShape(c.local, c.shape.get());
      b.children.push_back(ci);
    }
    addBody(b);
  }
  syncBody(b);
}

// Carries the body's pose over to its attached colliders. Disabled ones get their cached pose too;
// only those with an object in the world, the triggers, have one to move.
void PhysicsWorld::Impl::syncBody(BodySlot& b) {
  const btTransform& bw = b.rb->getWorldTransform();
  // Bullet refreshes the bounds of moving objects itself at the start of a step.
  for (uint32_t ci : b.colliders) {
    ColliderSlot& c = colliders[ci];
    setWorld(c, bw * c.local);
    if (c.inWorld) {
      c.object->setWorldTransform(c.world);
      c.object->setInterpolationWorldTransform(c.world);
    }
  }
}

// Drops the remembered touches of a collider, so a touch found in the next step counts as a new
// begin. The key uses the slot's current generation, so call this before the slot is reused.
void PhysicsWorld::Impl::forgetPairs(uint32_t slot) {
  uint64_t key = colliderId(slot).packed();
  std::erase_if(touching, [key](const PairKey& p) { return p.a == key || p.b == key; });
}

// Keeps the list sorted by slot, so the compound's children do not depend on the order of
// attaching: 5 added to {2, 7} gives {2, 5, 7}. The body is stored plus one, as 0 means none.
// Neither this nor detach rebuilds anything, so use them inside reshape.
void PhysicsWorld::Impl::attach(ColliderSlot& c, uint32_t bodySlot) {
  c.body = bodySlot + 1;
  auto& list = bodies[bodySlot].colliders;
  list.insert(std::lower_bound(list.begin(), list.end(), slotOf(c)), slotOf(c));
}

// Leaves position and rotation relative to the old body; the caller has to supply new ones if the
// collider lives on.
void PhysicsWorld::Impl::detach(ColliderSlot& c) {
  if (!c.body) return;
  auto& list = bodies[c.body - 1].colliders;
  list.erase(std::remove(list.begin(), list.end(), slotOf(c)), list.end());
  c.body = 0;
}

// Finds the collider slot behind one side of a contact, or -1. A body is a compound, so the child
// index picks the collider; without a usable index the answer is clear only if there is a single
// child.
int PhysicsWorld::Impl::resolve(const btCollisionObject* o, int childIndex) const {
  uint32_t slot = uint32_t(o->getUserIndex2());
  switch (o->getUserIndex()) {
    case kStaticCollider:
    case kAttachedTrigger:
      return int(slot);
    case kBodyObject: {
      const auto& children = bodies[slot].children;
      if (childIndex >= 0 && size_t(childIndex) < children.size()) return int(children[size_t(childIndex)]);
      if (children.size() == 1) return int(children[0]);
      return -1;
    }
    default:
      return -1;
  }
}

// Gathers the contact points of the last step, reduces them to one entry per collider pair and
// compares these with the remembered pairs to find the begins.
void PhysicsWorld::Impl::collectContacts() {
  scratchPairs.clear();
  int count = dispatcher.getNumManifolds();
  for (int i = 0; i < count; ++i) {
    const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    for (int j = 0; j < m->getNumContacts(); ++j) {
      const btManifoldPoint& pt = m->getContactPoint(j);
      int c0 = resolve(m->getBody0(), pt.m_index0), c1 = resolve(m->getBody1(), pt.m_index1);
      if (c0 < 0 || c1 < 0 || c0 == c1) continue;
      uint64_t k0 = colliderId(uint32_t(c0)).packed(), k1 = colliderId(uint32_t(c1)).packed();
      // The smaller packed id always goes first, so a pair gets the same key whichever way round
      // Bullet stores it. The normal is turned to match and points from b towards a.
      PairKey key{std::min(k0, k1), std::max(k0, k1), colliders[size_t(c0)].trigger || colliders[size_t(c1)].trigger,
                  float(pt.getDistance()), (pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f,
                  // Bullet's normal points from body 1 towards body 0.
                  k0 < k1 ? pt.m_normalWorldOnB : -pt.m_normalWorldOnB};
      scratchPairs.push_back(key);
    }
  }
  std::stable_sort(scratchPairs.begin(), scratchPairs.end());
  // One entry per pair, keeping its deepest point.
  size_t kept = 0;
  for (size_t i = 0; i < scratchPairs.size(); ++i) {
    if (kept > 0 && scratchPairs[kept - 1] == scratchPairs[i]) {
      // depth is a signed distance, negative when the shapes overlap, so the smaller value is the
      // deeper point: -0.02 replaces 0.01.
      if (scratchPairs[i].depth < scratchPairs[kept - 1].depth) scratchPairs[kept - 1] = scratchPairs[i];
      continue;
    }
    scratchPairs[kept++] = scratchPairs[i];
  }
  scratchPairs.resize(kept);

  // Begins: touching now, not touching after the previous step. Pairs that
  // were touching and have no point now are kept through the grace steps.
  mergedPairs.clear();
  // Both lists are sorted, so one pass in step compares them. With {1-2, 1-4} remembered and {1-4,
  // 2-3} found now, 1-2 is kept as missed, 1-4 goes on and 2-3 begins.
  auto prev = touching.begin();
  for (const PairKey& p : scratchPairs) {
    for (; prev != touching.end() && *prev < p; ++prev)
      if (prev->missed < kContactGraceSteps) {
        // The count goes 1, 2, 3 over three missing steps; in the fourth the pair is dropped, and
        // touching again after that is a new begin.
        mergedPairs.push_back(*prev);
        mergedPairs.back().missed += 1;
      }
    // The fresh entry is kept instead of the remembered one, so its count of missed steps starts
    // over.
    mergedPairs.push_back(p);
    if (prev != touching.end() && *prev == p) {
      ++prev;
      continue;
    }
    // Undoes packed(): the upper 32 bits are the index, the lower 32 the generation.
    ContactPair pair{
        {uint32_t(p.a >> 32), uint32_t(p.a)}, {uint32_t(p.b >> 32), uint32_t(p.b)}, toAx(p.point), toAx(p.normal)};
    (p.trigger ? triggerBegins : solidBegins).push_back(pair);
  }
  for (; prev != touching.end(); ++prev)
    if (prev->missed < kContactGraceSteps) {
      mergedPairs.push_back(*prev);
      mergedPairs.back().missed += 1;
    }
  // The merged list was built in order, so touching stays sorted for the next step's pass.
  touching.swap(mergedPairs);
}

void PhysicsWorld::Impl::step(float dt) {
  solidBegins.clear();
  triggerBegins.clear();
  for (BodySlot& b : bodies) {
    if (!b.alive || b.kinematic) continue;
    btRigidBody* rb = b.rb.get();
    rb->setLinearVelocity(rb->getLinearVelocity() * rb->getLinearFactor() * (1.0f / (1.0f + b.drag * dt)));
    rb->setAngularVelocity(rb->getAngularVelocity() * rb->getAngularFactor() * (1.0f / (1.0f + b.angularDrag * dt)));
  }
  for (BodySlot& b : bodies)
    if (b.alive && b.continuous && !b.kinematic && b.inWorld) b.before = b.rb->getWorldTransform();
  world.stepSimulation(dt, 0, dt);
  for (BodySlot& b : bodies) {
    if (!b.alive) continue;
    if (b.continuous && !b.kinematic && b.inWorld && !b.children.empty()) sweepBack(b);
    if (!b.kinematic) {
      // Keep frozen axes exactly still whatever the solver did.
      b.rb->setLinearVelocity(b.rb->getLinearVelocity() * b.rb->getLinearFactor());
      b.rb->setAngularVelocity(b.rb->getAngularVelocity() * b.rb->getAngularFactor());
    }
    syncBody(b);
  }
  collectContacts();
}

namespace {
// How far into a solid a swept body is left where it meets it.
constexpr float kSweepPenetration = 0.01f;

// The nearest solid a continuous body's sphere meets on its way: never the body itself, nor a
// trigger, nor what the pair filter keeps it from meeting, nor a surface it is moving away from.
struct SweepHit : btCollisionWorld::ClosestConvexResultCallback {
  SweepHit(const btCollisionObject* self, const btVector3& from, const btVector3& to, btOverlappingPairCache* pairs)
      : ClosestConvexResultCallback(from, to), self_(self), pairs_(pairs), motion_(to - from) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (o == self_ || !o->hasContactResponse()) return false;
    if (!ClosestConvexResultCallback::needsCollision(proxy)) return false;
    btOverlapFilterCallback* filter = pairs_->getOverlapFilterCallback();
    return !filter ||
           filter->needBroadphaseCollision(const_cast<btCollisionObject*>(self_)->getBroadphaseHandle(), proxy);
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    if (r.m_hitCollisionObject == self_ || !r.m_hitCollisionObject->hasContactResponse()) return 1;
    btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                     : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    if (n.dot(motion_) >= 0) return 1;  // leaving it, or sliding along it
    return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
  }

 private:
  const btCollisionObject* self_;
  btOverlappingPairCache* pairs_;
  btVector3 motion_;
};
}  // namespace

void PhysicsWorld::Impl::sweepBack(BodySlot& b) {
  btRigidBody* rb = b.rb.get();
  // The sphere: centred in the solid colliders' bounds, as big as their narrowest side allows.
  btVector3 lo, hi;
  b.compound->getAabb(btTransform::getIdentity(), lo, hi);
  btVector3 half = (hi - lo) * 0.5f;
  float radius = float(std::min({half.x(), half.y(), half.z()}));
  if (!(radius > 1e-4f)) return;
  btVector3 centre = (lo + hi) * 0.5f;
  btTransform after = rb->getWorldTransform();
  btVector3 from = b.before * centre, to = after * centre;
  btVector3 motion = to - from;
  // Steps shorter than the sphere's radius cannot pass through anything the contacts would not hold.
  if (motion.length2() <= btScalar(radius * radius)) return;
  btSphereShape sphere(radius);
  SweepHit hit(rb, from, to, world.getPairCache());
  world.convexSweepTest(&sphere, btTransform(after.getBasis(), from), btTransform(after.getBasis(), to), hit);
  if (!hit.hasHit()) return;
  // Back to where it meets the solid, a hair into it so that the next step's contacts see the
  // meeting (a solid contact begins, as it would for a slow body), and no more speed into it.
  float into = std::min(1.0f, kSweepPenetration / float(motion.length()));
  float f = std::min(1.0f, float(hit.m_closestHitFraction) + into);
  btTransform stopped(after.getBasis(), b.before.getOrigin() + (after.getOrigin() - b.before.getOrigin()) * f);
  rb->setWorldTransform(stopped);
  rb->setInterpolationWorldTransform(stopped);
  btVector3 n = hit.m_hitNormalWorld;
  btVector3 v = rb->getLinearVelocity();
  if (float towards = float(v.dot(n)); towards < 0) rb->setLinearVelocity(v - n * towards);
  world.updateSingleAabb(rb);
}

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::step(float dt) {
  if (!finite(dt) || dt < 0.0f) {
    fail("step", "time step must be a finite number >= 0");
    return;
  }
  if (dt == 0.0f) {
    // No time passes, but the begins are cleared so that those of the previous step are not
    // reported twice.
    impl_->solidBegins.clear();
    impl_->triggerBegins.clear();
    return;
  }
  impl_->step(dt);
}

// Contacts of the last step.

const std::vector<ContactPair>& PhysicsWorld::solidContactBegins() const { return impl_->solidBegins; }
// Both begin lists follow the sorted order of the pairs, and the next step replaces their
// contents, so copy what has to last longer.
const std::vector<ContactPair>& PhysicsWorld::triggerContactBegins() const { return impl_->triggerBegins; }

}  // namespace ax
