// PhysicsWorld's calls on colliders: made, destroyed, shaped, placed and attached by id; a bad id
// is refused with one error and a safe result.
#include "engine/physics/physics_world.h"

#include "engine/physics/physics_world_impl.h"

namespace ax {

// Defined beside its only callers (declared in physics_world_impl.h).
template <class Fn>
void PhysicsWorld::Impl::reshape(ColliderSlot& c, Fn&& fn) {
  // The callback may change c.body, so the old value is kept to rebuild that body afterwards. Body
  // numbers here are slot + 1, with 0 meaning static. Moving a collider from body 2 to body 5
  // unbuilds slot 1, runs the callback, unbuilds slot 4 if it is in the world, then builds both.
  uint32_t oldBody = c.body;
  if (inCompound(c)) unbuild(bodies[oldBody - 1]);
  // Removal must come before the callback, while the collider's fields still describe how it was
  // added.
  removeObject(c);
  fn();
  // Tested again because the callback may have put the collider into a compound, either by
  // attaching it or by changing its state.
  if (inCompound(c) && bodies[c.body - 1].inWorld) unbuild(bodies[c.body - 1]);
  // A static collider has no body frame, so its local transform is already its world transform.
  if (c.body == 0) setWorld(c, c.local);
  addObject(c);
  if (oldBody && oldBody != c.body) build(bodies[oldBody - 1]);
  if (c.body) build(bodies[c.body - 1]);
}

// All checks come before a slot is taken. Position and rotation are relative to the body when one
// is given, and in world space otherwise.
ColliderId PhysicsWorld::createCollider(const ColliderDesc& d) {
  Impl& w = *impl_;
  const std::string where = d.name.empty() ? "createCollider" : "createCollider of '" + d.name + "'";
  if (!Impl::geometryOk(d.geometry, where.c_str()) || !Impl::layerOk(d.layer, where.c_str()) ||
      !Impl::poseOk(d.position, d.rotation, where.c_str()))
    return {};
  if (!finite(d.scale)) {
    fail(where.c_str(), "non-finite scale");
    return {};
  }
  // A stale body id refuses the collider; only a null id makes it static.
  if (!d.body.isNull() && !w.body(d.body, where.c_str())) return {};
  // Reach is tested for static colliders only, because a position on a body says nothing about
  // where it lies in the world.
  if (d.body.isNull() && !Impl::withinReach(d.geometry, d.scale, d.position, where)) return {};
  uint32_t slot;
  if (!w.freeColliders.empty()) {
    slot = w.freeColliders.back();
    w.freeColliders.pop_back();
  } else {
    slot = uint32_t(w.colliders.size());
    w.colliders.emplace_back();
  }
  Impl::ColliderSlot& c = w.colliders[slot];
  c.generation += 1;
  c.alive = true;
  c.geometry = d.geometry;
  c.scale = d.scale;
  c.position = d.position;
  c.rotation = d.rotation;
  c.trigger = d.isTrigger;
  c.enabled = d.enabled;
  c.layer = d.layer;
  c.owner = d.owner;
  // A reused slot still holds values from its last collider, so its attachment and world state are
  // cleared before anything reads them.
  c.body = 0;
  c.inWorld = false;
  c.home = kHomeNone;
  c.mover = false;
  w.buildShape(c);
  w.setWorld(c, c.local);
  w.liveColliders += 1;
  if (d.body.isNull()) {
    w.addObject(c);
  } else {
    // c.body is still 0 when reshape starts, so there is no old body to rebuild; only the new one
    // is built with this collider in it.
    w.reshape(c, [&] { w.attach(c, d.body.index - 1); });
  }
  return w.colliderId(slot);
}

void PhysicsWorld::destroyCollider(ColliderId id) {
  Impl& w = *impl_;
  Impl::ColliderSlot* c = w.collider(id, "destroyCollider");
  if (!c) return;
  uint32_t slot = id.index - 1;
  // Touches are remembered by slot, so they are dropped before the slot can pass to another
  // collider.
  w.forgetPairs(slot);
  w.reshape(*c, [&] {
    w.detach(*c);
    // Cleared inside the callback, so that reshape's closing addObject already sees a disabled
    // collider.
    c->enabled = false;
  });
  // The Bullet object points at the shape and is therefore released first.
  c->object.reset();
  c->shape.reset();
  c->alive = false;
  w.freeColliders.push_back(slot);
  w.liveColliders -= 1;
}

bool PhysicsWorld::isValid(ColliderId id) const {
  return id.index > 0 && id.index <= impl_->colliders.size() && impl_->colliders[id.index - 1].alive &&
         impl_->colliders[id.index - 1].generation == id.generation;
}

void PhysicsWorld::setEnabled(ColliderId id, bool enabled) {
  Impl& w = *impl_;
  Impl::ColliderSlot* c = w.collider(id, "setEnabled");
  if (!c || c->enabled == enabled) return;
  // Re-enabling a collider that still touches something is a new touch.
  if (!enabled) w.forgetPairs(id.index - 1);
  // The flag flips inside the callback: the collider is removed under its old state and added back
  // under the new one.
  w.reshape(*c, [&] { c->enabled = enabled; });
}

bool PhysicsWorld::isEnabled(ColliderId id) const {
  const Impl::ColliderSlot* c = impl_->collider(id, "isEnabled");
  return c && c->enabled;
}

void PhysicsWorld::setTrigger(ColliderId id, bool trigger) {
  Impl& w = *impl_;
  Impl::ColliderSlot* c = w.collider(id, "setTrigger");
  if (!c || c->trigger == trigger) return;
  // Solid and trigger contacts are reported in separate lists, so touches recorded under the old
  // kind are forgotten.
  w.forgetPairs(id.index - 1);
  w.reshape(*c, [&] { c->trigger = trigger; });
}

bool PhysicsWorld::isTrigger(ColliderId id) const {
  const Impl::ColliderSlot* c = impl_->collider(id, "isTrigger");
  return c && c->trigger;
}

void PhysicsWorld::setColliderPose(ColliderId id, Vec3 position, Quat rotation) {
  Impl& w = *impl_;
  Impl::ColliderSlot* c = w.collider(id, "setColliderPose");
  if (!c || !Impl::poseOk(position, rotation, "setColliderPose")) return;
  if (c->body == 0 && !Impl::withinReach(c->geometry, c->scale, position, "setColliderPose")) return;
  // An exact match costs nothing further, which makes it cheap to push the same pose again.
  if (c->position == position && c->rotation == rotation) return;
  c->position = position;
  c->rotation = rotation;
  btQuaternion rot = toBt(rotation.normalized());
  // The centre is scaled, then rotated, then added to the position. For centre (0, 1, 0), scale 2
  // and position (5, 0, 0), the shape sits at (5, 2, 0) unrotated and at (3, 0, 0) when turned 90
  // degrees about z.
  c->local = btTransform(rot, toBt(position) + quatRotate(rot, toBt(ax::scale(c->geometry.center, c->scale))));
  if (c->body == 0) {
    w.setWorld(*c, c->local);
    if (c->inWorld) {
      c->object->setWorldTransform(c->world);
      c->object->setInterpolationWorldTransform(c->world);
      // Static colliders sleep: Bullet would not notice the move by itself.
      w.world.updateSingleAabb(c->object.get());
      w.staticMoved(*c);
    }
    return;
  }
  Impl::BodySlot& b = w.bodies[c->body - 1];
  if (w.inCompound(*c)) {
    auto it = std::find(b.children.begin(), b.children.end(), id.index - 1);
    // The entry's place in children is also its child index in the compound, so the two must keep
    // the same order. Moving the child in place avoids a full reshape.
    if (it != b.children.end()) b.compound->updateChildTransform(int(it - b.children.begin()), c->local);
  }
  w.syncBody(b);
}

void PhysicsWorld::setColliderGeometry(ColliderId id, const ColliderGeometry& geometry) {
  Impl& w = *impl_;
  Impl::ColliderSlot* c = w.collider(id, "setColliderGeometry");
  if (!c || !Impl::geometryOk(geometry, "setColliderGeometry") || c->geometry == geometry) return;
  // Reach depends on size as well as position, so a static collider is tested with the new
  // geometry before anything changes.
  if (c->body == 0 && !Impl::withinReach(geometry, c->scale, c->position, "setColliderGeometry")) return;
  w.reshape(*c, [&] {
    c->geometry = geometry;
    w.buildShape(*c);
  });
}

ColliderGeometry PhysicsWorld::colliderGeometry(ColliderId id) const {
  const Impl::ColliderSlot* c = impl_->collider(id, "colliderGeometry");
  return c ? c->geometry : ColliderGeometry{};
}

void PhysicsWorld::setColliderScale(ColliderId id, Vec3 scale) {
  Impl& w = *impl_;
  Impl::ColliderSlot* c = w.collider(id, "setColliderScale");
  if (!c) return;
  if (!finite(scale)) {
    fail("setColliderScale", "non-finite scale");
    return;
  }
  if (c->scale == scale) return;
  if (c->body == 0 && !Impl::withinReach(c->geometry, scale, c->position, "setColliderScale")) return;
  // The shape is built with the scale in it, so a new scale needs a new shape, not just a new
  // pose.
  w.reshape(*c, [&] {
    c->scale = scale;
    w.buildShape(*c);
  });
}

// The pose is in the new body's frame, or in world space for a null body. Every check comes before
// reshape, so a refused call leaves the old attachment as it was.
void PhysicsWorld::setColliderBody(ColliderId id, BodyId body, Vec3 position, Quat rotation) {
  Impl& w = *impl_;
  Impl::ColliderSlot* c = w.collider(id, "setColliderBody");
  if (!c || !Impl::poseOk(position, rotation, "setColliderBody")) return;
  if (!body.isNull() && !w.body(body, "setColliderBody")) return;
  if (body.isNull() && !Impl::withinReach(c->geometry, c->scale, position, "setColliderBody")) return;
  w.reshape(*c, [&] {
    w.detach(*c);
    c->position = position;
    c->rotation = rotation;
    if (!body.isNull()) w.attach(*c, body.index - 1);
    // Built last, after the new pose is stored, so the local transform matches the new frame.
    w.buildShape(*c);
  });
}

BodyId PhysicsWorld::colliderBody(ColliderId id) const {
  const Impl::ColliderSlot* c = impl_->collider(id, "colliderBody");
  return c && c->body ? impl_->bodyId(c->body - 1) : BodyId{};
}

void PhysicsWorld::setLayer(ColliderId id, int layer) {
  Impl::ColliderSlot* c = impl_->collider(id, "setLayer");
  if (!c || !Impl::layerOk(layer, "setLayer") || c->layer == layer) return;
  c->layer = layer;
  // A layer change needs no reshape; only a collider listed in the grid is listed again, under its
  // layer bit (layer 3 gives mask 8).
  if (c->home == kHomeGrid) impl_->relistGrid(*c, 1u << layer);
}

int PhysicsWorld::layer(ColliderId id) const {
  const Impl::ColliderSlot* c = impl_->collider(id, "layer");
  return c ? c->layer : 0;
}

uint64_t PhysicsWorld::colliderOwner(ColliderId id) const {
  const Impl::ColliderSlot* c = impl_->collider(id, "colliderOwner");
  return c ? c->owner : 0;
}

Vec3 PhysicsWorld::colliderWorldCenter(ColliderId id) const {
  const Impl::ColliderSlot* c = impl_->collider(id, "colliderWorldCenter");
  return c ? toAx(c->world.getOrigin()) : Vec3{};
}

size_t PhysicsWorld::colliderCount() const { return impl_->liveColliders; }

}  // namespace ax
