/*
 * Keeps a physics world in line with the scene's Rigidbody and Collider components and brings the
 * results back. On each fixed step it pushes changed fields and transforms, runs the simulation,
 * writes the poses of non-kinematic bodies to their transforms and then calls the contact hooks.
 * The sent values, last poses and chain signatures stored on the components decide what counts as
 * a change. Physics objects carry their component's packed id as owner, which leads from a contact
 * back to the component. Components that leave are nulled in the lists, and the next step removes
 * the empty entries.
 */
#include "engine/physics/physics_system.h"

#include <algorithm>
#include <exception>
#include <string>

#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"

namespace ax {
namespace {

// "Stage7/Track/Rock3": what a refused collider's line names.
std::string objectPath(GameObject* go) {
  std::string path = go->name();
  for (Transform* t = go->transform()->parent(); t; t = t->parent()) path = t->gameObject()->name() + "/" + path;
  return path;
}

// Holds a world pose or a pose in a body's frame, depending on which function filled it.
struct Placement {
  Vec3 position{};
  Quat rotation{};
};

// Placement in the world from the local values alone (no matrices), so the
// same transforms always give the same numbers.
Placement worldPlacement(const Transform* t) {
  // Climbs to the root, applying each parent's scale, then rotation, then position. A child at (1,
  // 0, 0) under an unrotated parent at (10, 0, 0) with scale 2 lands at (12, 0, 0). The object's
  // own scale is not part of the result; lossyScale supplies it.
  Vec3 p = t->localPosition();
  Quat r = t->localRotation();
  for (const Transform* q = t->parent(); q; q = q->parent()) {
    p = q->localPosition() + q->localRotation() * scale(q->localScale(), p);
    r = q->localRotation() * r;
  }
  return {p, r};
}

// Multiplies the scales axis by axis and ignores rotation: (1, 3, 1) under (2, 1, 1) gives (2, 3,
// 1). Under a turned parent with uneven scale this is an approximation.
Vec3 lossyScale(const Transform* t) {
  Vec3 s = t->localScale();
  for (const Transform* q = t->parent(); q; q = q->parent()) s = scale(q->localScale(), s);
  return s;
}

// Placement of t relative to its ancestor (or itself) top, in top's unscaled
// frame: what a collider's pose on its body is. False when top is not above t.
bool placementIn(const Transform* t, const Transform* top, Placement& out) {
  if (t == top) {
    out = {};
    return true;
  }
  Vec3 p = t->localPosition();
  Quat r = t->localRotation();
  const Transform* q = t->parent();
  // Stops below top, so top's own position and rotation stay out of the result.
  for (; q && q != top; q = q->parent()) {
    p = q->localPosition() + q->localRotation() * scale(q->localScale(), p);
    r = q->localRotation() * r;
  }
  // The root was passed without meeting top. The output is left untouched, and callers rely on
  // that by filling it with the world placement beforehand.
  if (!q) return false;
  // The physics body has no scale, so top's scale goes into the offset: a child at (1, 0, 0) under
  // a body object scaled by 3 sits at (3, 0, 0) on the body.
  out = {scale(lossyScale(top), p), r};
  return true;
}

// Changes whenever a transform on the way to the root changes (or the chain itself does).
uint64_t chainSignature(const Transform* t) {
  // Ids are mixed in with the versions because a new parent may happen to have the same version as
  // the old one.
  uint64_t h = 1469598103934665603ull;
  for (; t; t = t->parent()) {
    h = (h ^ t->version()) * 1099511628211ull;
    h = (h ^ t->id().packed()) * 1099511628211ull;
  }
  return h;
}

// Dispatch asks this before each target, since an earlier hook may have changed the answer.
bool live(const Collider& c) {
  return !c.colliderId().isNull() && c.alive() && !c.pendingDestroy() && !c.gameObject()->pendingDestroy() &&
         c.isActiveAndEnabled();
}

void callContactHooks(GameObject* go, const Collision& collision, bool trigger) {
  if (!go || go->pendingDestroy()) return;
  // Hooks may add components: the list is re-read, and only the ones there now are called.
  size_t n = go->components().size();
  // The count taken beforehand leaves out components added by a hook, and the second test covers a
  // list that shrank. Indexing is used because a growing vector would invalidate iterators.
  for (size_t i = 0; i < n && i < go->components().size(); ++i) {
    Component* c = go->components()[i].get();
    if (!c || !c->alive() || c->pendingDestroy() || !c->isActiveAndEnabled()) continue;
    const char* hook = trigger ? "onTriggerEnter" : "onCollisionEnter";
    // An exception ends only the hook that threw it: it is logged, and the remaining components
    // still get their call.
    try {
      if (trigger) c->onTriggerEnter(collision);
      else c->onCollisionEnter(collision);
    } catch (const std::exception& e) {
      std::string type = c->typeName();
      log::error(std::string(hook) + " of " + (type.empty() ? "component" : type) + " on '" + go->name() +
                 "' failed: " + e.what());
    } catch (...) {
      log::error(std::string(hook) + " on '" + go->name() + "' failed");
    }
  }
}

}  // namespace

PhysicsSystem::PhysicsSystem() = default;
PhysicsSystem::~PhysicsSystem() = default;

// Creates the system on first use. The raw pointer stays good after the move because ownership
// passes to the world while the object stays in place.
PhysicsSystem& PhysicsSystem::of(World& world) {
  if (PhysicsSystem* s = world.system<PhysicsSystem>()) return *s;
  auto made = std::make_unique<PhysicsSystem>();
  PhysicsSystem* raw = made.get();
  world.addSystem(std::move(made));
  return *raw;
}

// Unlike of(), this creates nothing and returns null when there is no current world or it has no
// physics system.
PhysicsSystem* PhysicsSystem::current() {
  World* w = World::current();
  return w ? w->system<PhysicsSystem>() : nullptr;
}

// Goes through the owner id instead of a stored pointer, so a collider component that is gone
// gives null.
Collider* PhysicsSystem::colliderOf(ColliderId id) const {
  if (!physics_.isValid(id)) return nullptr;
  Object* o = Object::find(ObjectId::fromPacked(physics_.colliderOwner(id)));
  return o ? dynamic_cast<Collider*>(o) : nullptr;
}

// The nearest Rigidbody in the physics among the collider's object and its parents.
static Rigidbody* bodyFor(const Collider& c) {
  // The search starts at the collider's own object, and the nearest usable body wins. A Rigidbody
  // without a physics body, such as a refused or disabled one, is passed over and the search goes
  // on upwards.
  for (const Transform* t = c.transform(); t; t = t->parent()) {
    Rigidbody* rb = t->gameObject()->getComponent<Rigidbody>();
    if (rb && !rb->bodyId().isNull() && !rb->pendingDestroy()) return rb;
  }
  return nullptr;
}

void PhysicsSystem::enable(Rigidbody& rb) {
  if (rb.body_.isNull()) {
    Placement p = worldPlacement(rb.transform());
    BodyDesc d;
    d.position = p.position;
    d.rotation = p.rotation;
    d.mass = rb.mass;
    d.drag = rb.drag;
    d.angularDrag = rb.angularDrag;
    d.useGravity = rb.useGravity;
    d.isKinematic = rb.isKinematic;
    d.continuous = rb.continuousCollision;
    d.constraints = rb.constraints;
    d.owner = rb.id().packed();
    rb.body_ = physics_.createBody(d);
    if (rb.body_.isNull()) return;  // refused (logged): the object stays without a body
    // Recording what createBody was given keeps the next syncBodies from sending the same values
    // again.
    rb.sentMass_ = rb.mass;
    rb.sentDrag_ = rb.drag;
    rb.sentAngularDrag_ = rb.angularDrag;
    rb.sentGravity_ = rb.useGravity;
    rb.sentKinematic_ = rb.isKinematic;
    rb.sentContinuous_ = rb.continuousCollision;
    rb.sentConstraints_ = rb.constraints;
    // The starting pose counts as known, so the first sync does not take it for a move by hand.
    rb.lastPosition_ = p.position;
    rb.lastRotation_ = p.rotation;
  }
  if (std::find(bodies_.begin(), bodies_.end(), &rb) == bodies_.end()) bodies_.push_back(&rb);
  // Colliders already live below it now move with it.
  for (Collider* c : rb.gameObject()->getComponentsInChildren<Collider>(true))
    if (!c->id_.isNull()) attach(*c);
}

void PhysicsSystem::disable(Rigidbody& rb) {
  if (rb.body_.isNull()) return;
  physics_.destroyBody(rb.body_);  // its colliders stay, static for now
  // Must be cleared before the loop below: bodyFor skips a null id, so each collider finds a body
  // further up or becomes static.
  rb.body_ = {};
  for (Collider* c : colliders_)
    if (c && c->body_.get() == &rb) attach(*c);
  for (Rigidbody*& b : bodies_)
    if (b == &rb) b = nullptr;
  // Entries are nulled and not erased, so the list keeps its length for a loop that may be
  // running; compact() removes them later.
  listsDirty_ = true;
}

void PhysicsSystem::enable(Collider& c) {
  GameObject* go = c.gameObject();
  if (c.id_.isNull()) {
    Rigidbody* rb = bodyFor(c);
    Placement p = worldPlacement(c.transform());
    // p already holds the world placement and is replaced by the body-relative one when there is a
    // body.
    if (rb) placementIn(c.transform(), rb->transform(), p);
    ColliderDesc d;
    d.geometry = c.geometry();
    d.scale = lossyScale(c.transform());
    d.body = rb ? rb->body_ : BodyId{};
    d.position = p.position;
    d.rotation = p.rotation;
    d.isTrigger = c.isTrigger;
    d.layer = go->layer();
    d.owner = c.id().packed();
    d.name = objectPath(go);
    c.id_ = physics_.createCollider(d);
    if (c.id_.isNull()) return;  // refused (logged)
    c.body_ = rb;
    c.placementSignature_ = chainSignature(c.transform());
    c.sentGeometry_ = d.geometry;
    c.sentTrigger_ = d.isTrigger;
    c.sentLayer_ = d.layer;
    colliders_.push_back(&c);
    return;
  }
  physics_.setEnabled(c.id_, true);
  // Disabled colliders are skipped during sync, so the body above this one may have changed in the
  // meantime.
  attach(c);
  // It may have been moved, resized or relayered while it was off.
  c.placementSignature_ = 0;
  refresh(c);
}

// The physics collider and the list entry are kept, so enabling again reuses them; destroyed() is
// what releases them.
void PhysicsSystem::disable(Collider& c) {
  if (!c.id_.isNull()) physics_.setEnabled(c.id_, false);
}

void PhysicsSystem::destroyed(Collider& c) {
  if (c.id_.isNull()) return;
  physics_.destroyCollider(c.id_);
  c.id_ = {};
  for (Collider*& k : colliders_)
    if (k == &c) k = nullptr;
  listsDirty_ = true;
}

void PhysicsSystem::attach(Collider& c) {
  Rigidbody* rb = bodyFor(c);
  BodyId want = rb ? rb->body_ : BodyId{};
  // Both tests are needed: a Rigidbody turned off and on again is the same component but has a new
  // physics body, so the pointer alone would hide the change.
  if (rb == c.body_.get() && physics_.colliderBody(c.id_) == want) return;
  Placement p = worldPlacement(c.transform());
  if (rb) placementIn(c.transform(), rb->transform(), p);
  physics_.setColliderBody(c.id_, want, p.position, p.rotation);
  c.body_ = rb;
  c.placementSignature_ = chainSignature(c.transform());
}

void PhysicsSystem::compact() {
  if (!listsDirty_) return;
  // Runs at the start of a step, before the loops over these lists begin.
  std::erase(bodies_, nullptr);
  std::erase(colliders_, nullptr);
  listsDirty_ = false;
}

void PhysicsSystem::syncBodies() {
  for (Rigidbody* rb : bodies_) {
    if (!rb || rb->body_.isNull()) continue;
    // Each push below stores the sent value in the same expression, even if the physics refuses
    // it. A mass of 0 therefore logs one error and not one on every step.
    BodyId id = rb->body_;
    // Designer fields assigned since the last step.
    if (rb->mass != rb->sentMass_) physics_.setMass(id, rb->sentMass_ = rb->mass);
    if (rb->drag != rb->sentDrag_) physics_.setDrag(id, rb->sentDrag_ = rb->drag);
    if (rb->angularDrag != rb->sentAngularDrag_) physics_.setAngularDrag(id, rb->sentAngularDrag_ = rb->angularDrag);
    if (rb->useGravity != rb->sentGravity_) physics_.setUseGravity(id, rb->sentGravity_ = rb->useGravity);
    if (rb->isKinematic != rb->sentKinematic_) physics_.setKinematic(id, rb->sentKinematic_ = rb->isKinematic);
    if (rb->constraints != rb->sentConstraints_) physics_.setConstraints(id, rb->sentConstraints_ = rb->constraints);
    if (rb->continuousCollision != rb->sentContinuous_)
      physics_.setContinuous(id, rb->sentContinuous_ = rb->continuousCollision);
    // A transform moved by hand (placement, tweens, the game's own turning) moves the body.
    Placement p = worldPlacement(rb->transform());
    // The last pose is also updated after each simulation step, so a difference here comes from
    // outside the physics. The comparison is exact, and even a tiny move is passed on.
    if (!(p.position == rb->lastPosition_) || !(p.rotation == rb->lastRotation_)) {
      physics_.setBodyPose(id, p.position, p.rotation);
      rb->lastPosition_ = p.position;
      rb->lastRotation_ = p.rotation;
    }
  }
}

void PhysicsSystem::syncColliders() {
  for (Collider* c : colliders_) {
    if (!c || c->id_.isNull()) continue;
    GameObject* go = c->gameObject();
    if (c->pendingDestroy() || go->pendingDestroy()) {
      // Marked for destruction: out of contacts and queries from now on.
      if (c->isActiveAndEnabled()) physics_.setEnabled(c->id_, false);
      continue;
    }
    // Changes to an inactive collider wait until enable() brings it up to date.
    if (!c->isActiveAndEnabled()) continue;
    if (attachmentsDirty_) attach(*c);
    refresh(*c);
  }
  attachmentsDirty_ = false;
}

void PhysicsSystem::refresh(Collider& c) {
  const Transform* t = c.transform();
  uint64_t sig = chainSignature(t);
  // An unchanged signature skips the climb through the parents for placement and scale, the usual
  // case for a collider at rest in its hierarchy.
  if (sig != c.placementSignature_) {
    Rigidbody* rb = c.body_.get();
    Placement p = worldPlacement(t);
    if (rb && !placementIn(t, rb->transform(), p)) {
      attach(c);  // moved out from under its body
      rb = c.body_.get();
      p = worldPlacement(t);
      if (rb) placementIn(t, rb->transform(), p);
    }
    // Right after an attach this pose is the one already stored, and setColliderPose returns
    // early.
    physics_.setColliderPose(c.id_, p.position, p.rotation);
    physics_.setColliderScale(c.id_, lossyScale(t));
    c.placementSignature_ = sig;
  }
  // Geometry comes from plain public fields that give no notice of a change, so it is rebuilt and
  // compared on each refresh.
  ColliderGeometry g = c.geometry();
  if (!(g == c.sentGeometry_)) {
    physics_.setColliderGeometry(c.id_, g);
    c.sentGeometry_ = g;
  }
  if (c.isTrigger != c.sentTrigger_) physics_.setTrigger(c.id_, c.sentTrigger_ = c.isTrigger);
  int layer = c.gameObject()->layer();
  if (layer != c.sentLayer_) physics_.setLayer(c.id_, c.sentLayer_ = layer);
}

void PhysicsSystem::writeBack() {
  for (Rigidbody* rb : bodies_) {
    // A kinematic body follows its transform, so writing its pose back would reverse that
    // direction.
    if (!rb || rb->body_.isNull() || rb->sentKinematic_) continue;
    Transform* t = rb->transform();
    t->setPosition(physics_.bodyPosition(rb->body_));
    // With every rotation frozen the transform keeps the rotation the game gave it.
    if (!hasAll(rb->sentConstraints_, RigidbodyConstraints::FreezeRotation))
      t->setRotation(physics_.bodyRotation(rb->body_));
    // The pose is read back from the transform instead of copied from the physics. Conversion to
    // local values can round, and the exact comparison in syncBodies would then take the
    // difference for a move by hand.
    Placement p = worldPlacement(t);
    rb->lastPosition_ = p.position;
    rb->lastRotation_ = p.rotation;
  }
}

void PhysicsSystem::dispatch(const std::vector<ContactPair>& pairs, bool trigger) {
  // The list is the physics world's and stays put until the next step.
  for (const ContactPair& pair : pairs) {
    // Looked up anew for each pair, since hooks called for an earlier pair may have destroyed
    // either collider.
    Collider* a = colliderOf(pair.a);
    Collider* b = colliderOf(pair.b);
    if (!a || !b) continue;
    Collision toA{b->gameObject(), b, pair.point, pair.normal, {}};
    // The normal is flipped so that it points towards the receiver: a box resting on a floor gets
    // (0, 1, 0) and the floor gets (0, -1, 0).
    Collision toB{a->gameObject(), a, pair.point, -pair.normal, {}};
    auto deliver = [&](Collider& self, const Collision& collision, Collider& other) {
      GameObject* own = self.gameObject();
      Rigidbody* rb = self.attachedRigidbody();
      GameObject* bodyObject = rb ? rb->gameObject() : nullptr;
      // When the body is on the collider's own object the second target is null, so that object is
      // not called twice.
      for (GameObject* target : {own, bodyObject == own ? nullptr : bodyObject}) {
        if (!target) continue;
        // A hook before this one may have destroyed or disabled either side.
        if (!live(self) || !live(other)) return;
        callContactHooks(target, collision, trigger);
      }
    };
    // Side a is served completely before side b. If one of a's hooks destroys b, the live test
    // stops b's delivery as well.
    deliver(*a, toA, *b);
    deliver(*b, toB, *a);
  }
}

void PhysicsSystem::fixedStep(World&, float dt) {
  compact();
  syncBodies();
  syncColliders();
  physics_.step(dt);
  // Comes before the hooks, so they see transforms that match the step just made. Solid contacts
  // are then delivered ahead of trigger contacts.
  writeBack();
  dispatch(physics_.solidContactBegins(), false);
  dispatch(physics_.triggerContactBegins(), true);
}

}  // namespace ax
