#include "engine/physics/physics_world.h"

#include <BulletCollision/CollisionShapes/btEmptyShape.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "engine/core/log.h"

namespace ax {
namespace {

btVector3 toBt(Vec3 v) { return {v.x, v.y, v.z}; }
Vec3 toAx(const btVector3& v) { return {float(v.x()), float(v.y()), float(v.z())}; }
btQuaternion toBt(Quat q) { return {q.x, q.y, q.z, q.w}; }
Quat toAx(const btQuaternion& q) { return {float(q.x()), float(q.y()), float(q.z()), float(q.w())}; }

bool finite(float f) { return std::isfinite(f); }
bool finite(Vec3 v) { return finite(v.x) && finite(v.y) && finite(v.z); }
bool finite(Quat q) { return finite(q.x) && finite(q.y) && finite(q.z) && finite(q.w); }
bool usableRotation(Quat q) { return finite(q) && (q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w) > 1e-12f; }

void fail(const char* where, const std::string& what) { log::error(std::string("physics: ") + where + ": " + what); }

// What a Bullet collision object stands for (its user index); user index 2 is the slot.
enum ObjectKind : int { kStaticCollider = 1, kAttachedTrigger = 2, kBodyObject = 3 };

constexpr float kMinExtent = 1e-3f;  // smallest half size or radius a shape gets
constexpr float kBoxMargin = 0.04f;  // Bullet's default, lowered for thin boxes
constexpr float kMaxRayLength = 1e6f;
// Bullet's resting contacts blink out for a step now and then (a body settling
// exactly onto a face): a touch missing for up to this many steps goes on.
constexpr uint8_t kContactGraceSteps = 3;

// The query grid over static colliders.
constexpr float kGridCell = 4.0f;
constexpr int kGridMaxCells = 1 << 16;
constexpr int kGridMaxCellsPerCollider = 64;  // larger ones are tested on their own
constexpr size_t kGridSlack = 8;

// Where queries find a static collider.
enum QueryHome : uint8_t { kHomeNone, kHomeGrid, kHomeLoose };

// Four lanes of floats or ints (GCC/Clang vector extensions): grid entries are
// tested four at a time.
typedef float F4 __attribute__((vector_size(16)));
typedef int32_t I4 __attribute__((vector_size(16)));
inline F4 splat(float v) { return F4{v, v, v, v}; }
inline F4 vmin(F4 a, F4 b) { return a < b ? a : b; }
inline F4 vmax(F4 a, F4 b) { return a > b ? a : b; }
inline bool anyLane(I4 m) { return (m[0] | m[1] | m[2] | m[3]) != 0; }

btVector3 axisFactors(RigidbodyConstraints c, RigidbodyConstraints fx, RigidbodyConstraints fy,
                      RigidbodyConstraints fz) {
  return {hasAll(c, fx) ? 0.0f : 1.0f, hasAll(c, fy) ? 0.0f : 1.0f, hasAll(c, fz) ? 0.0f : 1.0f};
}
btVector3 linearFactors(RigidbodyConstraints c) {
  return axisFactors(c, RigidbodyConstraints::FreezePositionX, RigidbodyConstraints::FreezePositionY,
                     RigidbodyConstraints::FreezePositionZ);
}
btVector3 angularFactors(RigidbodyConstraints c) {
  return axisFactors(c, RigidbodyConstraints::FreezeRotationX, RigidbodyConstraints::FreezeRotationY,
                     RigidbodyConstraints::FreezeRotationZ);
}

// Ray against shapes in their own frame (centre at the origin). dir is unit
// length; returns the entry distance, or a negative value for a miss or when
// the origin is inside (rays do not see the collider they start in).
float rayBox(const btVector3& o, const btVector3& d, const btVector3& half, btVector3& n) {
  float tEnter = -BT_LARGE_FLOAT, tExit = BT_LARGE_FLOAT;
  int enterAxis = -1;
  for (int i = 0; i < 3; ++i) {
    if (d[i] == 0.0f) {
      if (o[i] < -half[i] || o[i] > half[i]) return -1.0f;
      continue;
    }
    float inv = 1.0f / d[i];
    float t1 = (-half[i] - o[i]) * inv, t2 = (half[i] - o[i]) * inv;
    if (t1 > t2) std::swap(t1, t2);
    if (t1 > tEnter) {
      tEnter = t1;
      enterAxis = i;
    }
    tExit = std::min(tExit, t2);
    if (tEnter > tExit) return -1.0f;
  }
  if (enterAxis < 0 || tEnter < 0.0f) return -1.0f;
  n.setZero();
  n[enterAxis] = d[enterAxis] > 0 ? -1.0f : 1.0f;
  return tEnter;
}

float raySphere(const btVector3& o, const btVector3& d, float r, btVector3& n) {
  float c = o.dot(o) - r * r;
  if (c <= 0.0f) return -1.0f;
  float b = o.dot(d);
  if (b >= 0.0f) return -1.0f;
  float disc = b * b - c;
  if (disc < 0.0f) return -1.0f;
  float t = -b - std::sqrt(disc);
  if (t < 0.0f) return -1.0f;
  n = (o + d * t) / r;
  return t;
}

// Capsule whose segment runs from -h to +h along `axis`.
float rayCapsule(const btVector3& o, const btVector3& d, float r, float h, int axis, btVector3& n) {
  float oa = o[axis], da = d[axis];
  btVector3 oc = o, dc = d;
  oc[axis] = 0.0f;
  dc[axis] = 0.0f;
  // Inside the capsule: no hit.
  btVector3 closest(0, 0, 0);
  closest[axis] = std::clamp(oa, -h, h);
  if ((o - closest).length2() <= r * r) return -1.0f;

  float best = -1.0f;
  float a = dc.dot(dc);
  if (a > 1e-12f) {
    float b = oc.dot(dc), c = oc.dot(oc) - r * r;
    float disc = b * b - a * c;
    if (disc >= 0.0f) {
      float t = (-b - std::sqrt(disc)) / a;
      float along = oa + da * t;
      if (t >= 0.0f && along >= -h && along <= h) {
        best = t;
        n = (oc + dc * t) / r;
      }
    }
  }
  for (float end : {-h, h}) {
    btVector3 centre(0, 0, 0);
    centre[axis] = end;
    btVector3 sn;
    float t = raySphere(o - centre, d, r, sn);
    if (t >= 0.0f && (best < 0.0f || t < best)) {
      best = t;
      n = sn;
    }
  }
  return best;
}

// Whether a sphere (centre p in the shape's frame, radius r) touches the shape.
bool sphereTouchesBox(const btVector3& p, float r, const btVector3& half) {
  btVector3 q(std::clamp(float(p.x()), -float(half.x()), float(half.x())),
              std::clamp(float(p.y()), -float(half.y()), float(half.y())),
              std::clamp(float(p.z()), -float(half.z()), float(half.z())));
  return (p - q).length2() <= r * r;
}
bool sphereTouchesCapsule(const btVector3& p, float r, float capR, float h, int axis) {
  btVector3 q(0, 0, 0);
  q[axis] = std::clamp(float(p[axis]), -h, h);
  float reach = r + capR;
  return (p - q).length2() <= reach * reach;
}

}  // namespace

struct PhysicsWorld::Impl {
  struct ColliderSlot {
    uint32_t generation = 0;
    bool alive = false;
    ColliderGeometry geometry{};
    Vec3 scale{1, 1, 1};
    uint32_t body = 0;  // body slot + 1 while attached
    Vec3 position{};    // world pose when static, relative to the body when attached
    Quat rotation{};
    bool trigger = false;
    bool enabled = true;
    int layer = 0;
    uint64_t owner = 0;

    // Derived from the above.
    std::unique_ptr<btConvexShape> shape;
    std::unique_ptr<btCollisionObject> object;  // static colliders and attached triggers
    bool inWorld = false;
    btTransform local;  // the shape's frame: in the world if static, relative to the body if attached
    btTransform world;  // the shape's frame in the world, kept current for queries
    btVector3 halfExtents{0, 0, 0};
    float radius = 0.0f;
    float halfHeight = 0.0f;                           // capsule: half the length of its segment
    btVector3 boundsMin{0, 0, 0}, boundsMax{0, 0, 0};  // world bounds of the shape

    // Query bookkeeping (static colliders only).
    uint8_t home = kHomeNone;
    bool mover = false;                      // moved by hand after joining the grid
    bool listedLoose = false;                // has an entry in grid.loose
    std::array<int, 4> cells{0, 0, -1, -1};  // grid cells it is listed in (x0, z0, x1, z1); none: big
  };

  // Four grid entries: what a query checks before it looks at the colliders themselves.
  struct GridBlock {
    F4 lo[3], hi[3];   // bounds, per axis
    I4 layerBit;       // 0 for an empty lane or a collider that left the grid
    uint32_t slot[4];  // top bit: a trigger
  };
  static constexpr uint32_t kTriggerBit = 1u << 31;

  struct Grid {
    float cell = kGridCell;
    float minX = 0, minZ = 0;
    int nx = 0, nz = 0;
    std::vector<uint32_t> offsets;   // per cell, into blocks
    std::vector<uint32_t> cellMask;  // per cell, the layers of its entries (a superset after changes)
    std::vector<GridBlock> blocks;
    std::vector<GridBlock> big;   // members too large for the cells
    std::vector<uint32_t> loose;  // statics outside the grid (slots)
    size_t members = 0;
    size_t looseAtBuild = 0;  // movers kept out at the last rebuild
    size_t pending = 0;       // statics waiting to join at the next rebuild
    int cellX(float x) const { return std::clamp(int(std::floor((x - minX) / cell)), 0, nx - 1); }
    int cellZ(float z) const { return std::clamp(int(std::floor((z - minZ) / cell)), 0, nz - 1); }
  };

  struct BodySlot {
    uint32_t generation = 0;
    bool alive = false;
    float mass = 1.0f;
    float drag = 0.0f;
    float angularDrag = 0.05f;
    bool useGravity = true;
    bool kinematic = false;
    RigidbodyConstraints constraints = RigidbodyConstraints::None;
    uint64_t owner = 0;
    std::unique_ptr<btEmptyShape> empty;  // the shape while no solid collider is attached
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btRigidBody> rb;
    bool inWorld = false;
    std::vector<uint32_t> colliders;  // attached collider slots, ascending
    std::vector<uint32_t> children;   // compound child index -> collider slot
  };

  // Who may meet whom: at least one side must move with a body, a body never
  // meets itself, and two solids meet only when one of them is dynamic.
  struct PairFilter : btOverlapFilterCallback {
    const Impl* impl = nullptr;
    struct Side {
      bool valid = false;
      uint32_t body = 0;
      bool moving = false;
      bool dynamic = false;
      bool trigger = false;
    };
    Side side(const btBroadphaseProxy* proxy) const {
      const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
      Side s;
      uint32_t slot = uint32_t(o->getUserIndex2());
      switch (o->getUserIndex()) {
        case kStaticCollider:
          s.valid = true;
          s.trigger = impl->colliders[slot].trigger;
          break;
        case kAttachedTrigger:
          s.valid = true;
          s.body = impl->colliders[slot].body;
          s.moving = true;
          s.trigger = true;
          break;
        case kBodyObject: {
          const BodySlot& b = impl->bodies[slot];
          s.valid = !b.children.empty();
          s.body = slot + 1;
          s.moving = true;
          s.dynamic = !b.kinematic;
          break;
        }
        default:
          break;
      }
      return s;
    }
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
      Side a = side(p0), b = side(p1);
      if (!a.valid || !b.valid) return false;
      if (a.body != 0 && a.body == b.body) return false;
      if (!a.moving && !b.moving) return false;
      if (a.trigger || b.trigger) return true;
      return a.dynamic || b.dynamic;
    }
  };

  struct PairKey {
    uint64_t a = 0, b = 0;
    bool trigger = false;
    float depth = 0;  // the contact point's distance (negative when penetrating)
    btVector3 point{0, 0, 0}, normal{0, 0, 0};
    uint8_t missed = 0;  // steps in a row without a contact point
    bool operator<(const PairKey& o) const { return a != o.a ? a < o.a : b < o.b; }
    bool operator==(const PairKey& o) const { return a == o.a && b == o.b; }
  };

  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  PairFilter filter;

  std::vector<BodySlot> bodies;
  std::vector<uint32_t> freeBodies;
  size_t liveBodies = 0;
  std::vector<ColliderSlot> colliders;
  std::vector<uint32_t> freeColliders;
  size_t liveColliders = 0;

  std::vector<PairKey> touching;  // pairs touching after the previous step, sorted
  std::vector<PairKey> scratchPairs, mergedPairs;
  std::vector<ContactPair> solidBegins, triggerBegins;
  Grid grid;
  std::vector<uint32_t> scratchSlots;

  Impl() {
    world.setGravity(toBt(kGravity));
    filter.impl = this;
    world.getPairCache()->setOverlapFilterCallback(&filter);
    // Static colliders sleep and get their bounds refreshed only when moved.
    world.setForceUpdateAllAabbs(false);
  }

  ~Impl() {
    for (auto& c : colliders)
      if (c.object && c.inWorld) world.removeCollisionObject(c.object.get());
    for (auto& b : bodies)
      if (b.rb && b.inWorld) world.removeRigidBody(b.rb.get());
  }

  // Ids.
  ColliderId colliderId(uint32_t slot) const { return {slot + 1, colliders[slot].generation}; }
  BodyId bodyId(uint32_t slot) const { return {slot + 1, bodies[slot].generation}; }

  BodySlot* body(BodyId id, const char* where) {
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
  const BodySlot* body(BodyId id, const char* where) const { return const_cast<Impl*>(this)->body(id, where); }
  ColliderSlot* collider(ColliderId id, const char* where) {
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
  const ColliderSlot* collider(ColliderId id, const char* where) const {
    return const_cast<Impl*>(this)->collider(id, where);
  }
  uint32_t slotOf(const BodySlot& b) const { return uint32_t(&b - bodies.data()); }
  uint32_t slotOf(const ColliderSlot& c) const { return uint32_t(&c - colliders.data()); }

  static bool geometryOk(const ColliderGeometry& g, const char* where) {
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
  static bool layerOk(int layer, const char* where) {
    if (layer < 0 || layer > 31) {
      fail(where, "layer " + std::to_string(layer) + " outside 0..31");
      return false;
    }
    return true;
  }
  static bool poseOk(Vec3 p, Quat r, const char* where) {
    if (!finite(p) || !usableRotation(r)) {
      fail(where, "non-finite position or rotation");
      return false;
    }
    return true;
  }

  // Shape and frame of a collider from its geometry, scale and pose.
  void buildShape(ColliderSlot& c) {
    const ColliderGeometry& g = c.geometry;
    Vec3 s{std::fabs(c.scale.x), std::fabs(c.scale.y), std::fabs(c.scale.z)};
    switch (g.shape) {
      case ColliderShape::Box: {
        btVector3 half(std::max(g.size.x * s.x * 0.5f, kMinExtent), std::max(g.size.y * s.y * 0.5f, kMinExtent),
                       std::max(g.size.z * s.z * 0.5f, kMinExtent));
        auto box = std::make_unique<btBoxShape>(half);
        box->setMargin(std::min(kBoxMargin, float(half[half.minAxis()]) * 0.5f));
        c.shape = std::move(box);
        c.halfExtents = half;
        break;
      }
      case ColliderShape::Sphere:
        c.radius = std::max(g.radius * std::max({s.x, s.y, s.z}), kMinExtent);
        c.shape = std::make_unique<btSphereShape>(c.radius);
        break;
      case ColliderShape::Capsule: {
        int axis = g.direction;
        float radial = std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
        c.radius = std::max(g.radius * radial, kMinExtent);
        c.halfHeight = std::max(g.height * s[axis] * 0.5f - c.radius, 0.0f);
        float segment = c.halfHeight * 2.0f;
        if (axis == 0) c.shape = std::make_unique<btCapsuleShapeX>(c.radius, segment);
        else if (axis == 2) c.shape = std::make_unique<btCapsuleShapeZ>(c.radius, segment);
        else c.shape = std::make_unique<btCapsuleShape>(c.radius, segment);
        break;
      }
    }
    btQuaternion rot = toBt(c.rotation.normalized());
    btVector3 offset = quatRotate(rot, toBt(ax::scale(g.center, c.scale)));
    c.local = btTransform(rot, toBt(c.position) + offset);
  }

  void setWorld(ColliderSlot& c, const btTransform& t) {
    c.world = t;
    const btMatrix3x3& b = t.getBasis();
    btVector3 ext;
    switch (c.geometry.shape) {
      case ColliderShape::Box:
        ext = b.absolute() * c.halfExtents;
        break;
      case ColliderShape::Sphere:
        ext = btVector3(c.radius, c.radius, c.radius);
        break;
      case ColliderShape::Capsule:
        ext = b.getColumn(c.geometry.direction).absolute() * c.halfHeight + btVector3(c.radius, c.radius, c.radius);
        break;
    }
    c.boundsMin = t.getOrigin() - ext;
    c.boundsMax = t.getOrigin() + ext;
  }

  btTransform bodyTransform(const ColliderSlot& c) const { return bodies[c.body - 1].rb->getWorldTransform(); }

  // Static colliders and attached triggers are objects of their own; attached
  // solids are children of their body's compound shape.
  bool ownObject(const ColliderSlot& c) const { return c.body == 0 || c.trigger; }
  bool inCompound(const ColliderSlot& c) const { return c.body != 0 && !c.trigger && c.enabled; }

  void addObject(ColliderSlot& c) {
    if (!c.enabled || !ownObject(c) || c.inWorld) return;
    if (!c.object) c.object = std::make_unique<btCollisionObject>();
    btCollisionObject* o = c.object.get();
    o->setCollisionShape(c.shape.get());
    o->setUserIndex(c.body ? kAttachedTrigger : kStaticCollider);
    o->setUserIndex2(int(slotOf(c)));
    int flags = btCollisionObject::CF_STATIC_OBJECT;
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
  void removeObject(ColliderSlot& c) {
    if (c.object && c.inWorld) world.removeCollisionObject(c.object.get());
    c.inWorld = false;
    leaveGrid(c);
    c.home = kHomeNone;
  }

  // Mass, flags, factors and gravity of a body from its settings.
  void configureBody(BodySlot& b) {
    btRigidBody* rb = b.rb.get();
    int flags = rb->getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT);
    if (b.kinematic) {
      rb->setMassProps(0.0f, btVector3(0, 0, 0));
      flags |= btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT;
    } else {
      btVector3 inertia(b.mass * 0.1f, b.mass * 0.1f, b.mass * 0.1f);
      if (!b.children.empty()) b.compound->calculateLocalInertia(b.mass, inertia);
      rb->setMassProps(b.mass, inertia);
      flags &= ~btCollisionObject::CF_STATIC_OBJECT;
    }
    rb->setCollisionFlags(flags);
    rb->setFlags(rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    rb->setLinearFactor(linearFactors(b.constraints));
    rb->setAngularFactor(angularFactors(b.constraints));
    rb->updateInertiaTensor();
  }

  void addBody(BodySlot& b) {
    if (b.inWorld) return;
    b.rb->setCollisionShape(b.children.empty() ? static_cast<btCollisionShape*>(b.empty.get())
                                               : static_cast<btCollisionShape*>(b.compound.get()));
    configureBody(b);
    world.addRigidBody(b.rb.get());
    b.rb->setGravity(b.useGravity && !b.kinematic ? toBt(kGravity) : btVector3(0, 0, 0));
    b.rb->forceActivationState(DISABLE_DEACTIVATION);
    b.inWorld = true;
    world.updateSingleAabb(b.rb.get());
  }
  void removeBody(BodySlot& b) {
    if (b.inWorld) world.removeRigidBody(b.rb.get());
    b.inWorld = false;
  }

  // Takes a body out of the world and empties its compound, so its colliders
  // can change; build() puts it back.
  void unbuild(BodySlot& b) {
    removeBody(b);
    while (b.compound->getNumChildShapes() > 0)
      b.compound->removeChildShapeByIndex(b.compound->getNumChildShapes() - 1);
    b.children.clear();
  }
  void build(BodySlot& b) {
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

  // Puts the world frames of a body's colliders (and its triggers' objects)
  // where the body now is.
  void syncBody(BodySlot& b) {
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

  // Changes a collider through fn while it is out of the world, then puts it
  // (and the compounds of its old and new bodies) back.
  template <class Fn>
  void reshape(ColliderSlot& c, Fn&& fn) {
    uint32_t oldBody = c.body;
    if (inCompound(c)) unbuild(bodies[oldBody - 1]);
    removeObject(c);
    fn();
    if (inCompound(c) && bodies[c.body - 1].inWorld) unbuild(bodies[c.body - 1]);
    if (c.body == 0) setWorld(c, c.local);
    addObject(c);
    if (oldBody && oldBody != c.body) build(bodies[oldBody - 1]);
    if (c.body) build(bodies[c.body - 1]);
  }

  void forgetPairs(uint32_t slot) {
    uint64_t key = colliderId(slot).packed();
    std::erase_if(touching, [key](const PairKey& p) { return p.a == key || p.b == key; });
  }

  void attach(ColliderSlot& c, uint32_t bodySlot) {
    c.body = bodySlot + 1;
    auto& list = bodies[bodySlot].colliders;
    list.insert(std::lower_bound(list.begin(), list.end(), slotOf(c)), slotOf(c));
  }
  void detach(ColliderSlot& c) {
    if (!c.body) return;
    auto& list = bodies[c.body - 1].colliders;
    list.erase(std::remove(list.begin(), list.end(), slotOf(c)), list.end());
    c.body = 0;
  }

  // The collider behind a contact point's side: a body's compound child, or the object's own collider.
  int resolve(const btCollisionObject* o, int childIndex) const {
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

  void collectContacts() {
    scratchPairs.clear();
    int count = dispatcher.getNumManifolds();
    for (int i = 0; i < count; ++i) {
      const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
      for (int j = 0; j < m->getNumContacts(); ++j) {
        const btManifoldPoint& pt = m->getContactPoint(j);
        int c0 = resolve(m->getBody0(), pt.m_index0), c1 = resolve(m->getBody1(), pt.m_index1);
        if (c0 < 0 || c1 < 0 || c0 == c1) continue;
        uint64_t k0 = colliderId(uint32_t(c0)).packed(), k1 = colliderId(uint32_t(c1)).packed();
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
        if (scratchPairs[i].depth < scratchPairs[kept - 1].depth) scratchPairs[kept - 1] = scratchPairs[i];
        continue;
      }
      scratchPairs[kept++] = scratchPairs[i];
    }
    scratchPairs.resize(kept);

    // Begins: touching now, not touching after the previous step. Pairs that
    // were touching and have no point now are kept through the grace steps.
    mergedPairs.clear();
    auto prev = touching.begin();
    for (const PairKey& p : scratchPairs) {
      for (; prev != touching.end() && *prev < p; ++prev)
        if (prev->missed < kContactGraceSteps) {
          mergedPairs.push_back(*prev);
          mergedPairs.back().missed += 1;
        }
      mergedPairs.push_back(p);
      if (prev != touching.end() && *prev == p) {
        ++prev;
        continue;
      }
      ContactPair pair{
          {uint32_t(p.a >> 32), uint32_t(p.a)}, {uint32_t(p.b >> 32), uint32_t(p.b)}, toAx(p.point), toAx(p.normal)};
      (p.trigger ? triggerBegins : solidBegins).push_back(pair);
    }
    for (; prev != touching.end(); ++prev)
      if (prev->missed < kContactGraceSteps) {
        mergedPairs.push_back(*prev);
        mergedPairs.back().missed += 1;
      }
    touching.swap(mergedPairs);
  }

  void step(float dt) {
    solidBegins.clear();
    triggerBegins.clear();
    for (BodySlot& b : bodies) {
      if (!b.alive || b.kinematic) continue;
      btRigidBody* rb = b.rb.get();
      rb->setLinearVelocity(rb->getLinearVelocity() * rb->getLinearFactor() * (1.0f / (1.0f + b.drag * dt)));
      rb->setAngularVelocity(rb->getAngularVelocity() * rb->getAngularFactor() * (1.0f / (1.0f + b.angularDrag * dt)));
    }
    world.stepSimulation(dt, 0, dt);
    for (BodySlot& b : bodies) {
      if (!b.alive) continue;
      if (!b.kinematic) {
        // Keep frozen axes exactly still whatever the solver did.
        b.rb->setLinearVelocity(b.rb->getLinearVelocity() * b.rb->getLinearFactor());
        b.rb->setAngularVelocity(b.rb->getAngularVelocity() * b.rb->getAngularFactor());
      }
      syncBody(b);
    }
    collectContacts();
  }

  // Queries. They do not use Bullet's broadphase: an XZ grid over the static
  // colliders that never moved (trees, obstacles, track pieces) answers most of
  // them, and the few others (body colliders, statics moved by hand, new ones
  // waiting for the next rebuild) are tested one by one.
  bool seen(const ColliderSlot& c, uint32_t mask, QueryTriggers triggers) const {
    return (mask & (1u << c.layer)) != 0 && !(c.trigger && triggers == QueryTriggers::Ignore);
  }

  void indexStatic(ColliderSlot& c) {
    c.home = kHomeLoose;
    if (!c.listedLoose) {
      grid.loose.push_back(slotOf(c));
      c.listedLoose = true;
    }
    if (!c.mover) grid.pending += 1;
  }
  void staticMoved(ColliderSlot& c) {
    // A collider moved by hand once will likely move again: keep it out of the grid.
    if (c.home == kHomeGrid) {
      leaveGrid(c);
      c.mover = true;
      indexStatic(c);
    }
  }
  // Marks the collider's grid entries dead (or gives them a new layer).
  void relistGrid(const ColliderSlot& c, uint32_t layerBit) {
    uint32_t slot = slotOf(c);
    auto update = [&](GridBlock& b) {
      for (int lane = 0; lane < 4; ++lane)
        if (b.layerBit[lane] != 0 && (b.slot[lane] & ~kTriggerBit) == slot) b.layerBit[lane] = int32_t(layerBit);
    };
    if (c.cells[2] < 0) {
      for (GridBlock& b : grid.big) update(b);
      return;
    }
    for (int z = c.cells[1]; z <= c.cells[3]; ++z)
      for (int x = c.cells[0]; x <= c.cells[2]; ++x) {
        size_t cell = size_t(z) * size_t(grid.nx) + size_t(x);
        for (uint32_t i = grid.offsets[cell]; i < grid.offsets[cell + 1]; ++i) update(grid.blocks[i]);
        grid.cellMask[cell] |= layerBit;
      }
  }
  void leaveGrid(ColliderSlot& c) {
    if (c.home != kHomeGrid) return;
    relistGrid(c, 0);
    c.home = kHomeNone;
  }
  static GridBlock emptyBlock() {
    GridBlock b;
    for (int a = 0; a < 3; ++a) {
      b.lo[a] = splat(BT_LARGE_FLOAT);
      b.hi[a] = splat(-BT_LARGE_FLOAT);
    }
    b.layerBit = I4{0, 0, 0, 0};
    for (uint32_t& s : b.slot) s = 0;
    return b;
  }
  void putInLane(GridBlock& b, int lane, uint32_t ci) const {
    const ColliderSlot& c = colliders[ci];
    for (int a = 0; a < 3; ++a) {
      b.lo[a][lane] = float(c.boundsMin[a]);
      b.hi[a][lane] = float(c.boundsMax[a]);
    }
    b.layerBit[lane] = int32_t(1u << c.layer);
    b.slot[lane] = ci | (c.trigger ? kTriggerBit : 0u);
  }

  void rebuildGrid() {
    grid.blocks.clear();
    grid.big.clear();
    grid.offsets.clear();
    std::vector<uint32_t> members;
    std::vector<uint32_t> movers;
    float minX = BT_LARGE_FLOAT, minZ = BT_LARGE_FLOAT, maxX = -BT_LARGE_FLOAT, maxZ = -BT_LARGE_FLOAT;
    for (uint32_t ci : grid.loose) colliders[ci].listedLoose = false;
    for (uint32_t ci = 0; ci < colliders.size(); ++ci) {
      ColliderSlot& c = colliders[ci];
      if (!c.alive || c.home == kHomeNone) continue;
      if (c.mover) {
        movers.push_back(ci);
        c.listedLoose = true;
        continue;
      }
      c.home = kHomeGrid;
      members.push_back(ci);
      minX = std::min(minX, float(c.boundsMin.x()));
      minZ = std::min(minZ, float(c.boundsMin.z()));
      maxX = std::max(maxX, float(c.boundsMax.x()));
      maxZ = std::max(maxZ, float(c.boundsMax.z()));
    }
    grid.loose = std::move(movers);
    grid.looseAtBuild = grid.loose.size();
    grid.pending = 0;
    grid.members = members.size();
    grid.nx = grid.nz = 0;
    if (members.empty()) return;
    float cell = kGridCell;
    auto cellsAlong = [&](float extent) { return std::max(1, int(std::ceil(extent / cell))); };
    while (double(cellsAlong(maxX - minX)) * double(cellsAlong(maxZ - minZ)) > double(kGridMaxCells)) cell *= 2.0f;
    grid.cell = cell;
    grid.minX = minX;
    grid.minZ = minZ;
    grid.nx = cellsAlong(maxX - minX);
    grid.nz = cellsAlong(maxZ - minZ);
    const size_t cells = size_t(grid.nx) * size_t(grid.nz);
    // Entries per cell first, then blocks of four (compressed rows).
    std::vector<uint32_t> count(cells, 0);
    int bigLanes = 0;
    for (uint32_t ci : members) {
      ColliderSlot& c = colliders[ci];
      std::array<int, 4> r{grid.cellX(c.boundsMin.x()), grid.cellZ(c.boundsMin.z()), grid.cellX(c.boundsMax.x()),
                           grid.cellZ(c.boundsMax.z())};
      if ((r[2] - r[0] + 1) * (r[3] - r[1] + 1) > kGridMaxCellsPerCollider) r = {0, 0, -1, -1};
      c.cells = r;
      if (r[2] < 0) {
        if (bigLanes % 4 == 0) grid.big.push_back(emptyBlock());
        putInLane(grid.big.back(), bigLanes++ % 4, ci);
      }
      for (int z = r[1]; z <= r[3]; ++z)
        for (int x = r[0]; x <= r[2]; ++x) count[size_t(z) * size_t(grid.nx) + size_t(x)] += 1;
    }
    grid.offsets.assign(cells + 1, 0);
    for (size_t i = 0; i < cells; ++i) grid.offsets[i + 1] = grid.offsets[i] + (count[i] + 3) / 4;
    grid.blocks.assign(grid.offsets.back(), emptyBlock());
    grid.cellMask.assign(cells, 0);
    std::vector<uint32_t> fill(cells, 0);
    for (uint32_t ci : members) {
      const auto& r = colliders[ci].cells;
      for (int z = r[1]; z <= r[3]; ++z)
        for (int x = r[0]; x <= r[2]; ++x) {
          size_t at = size_t(z) * size_t(grid.nx) + size_t(x);
          uint32_t n = fill[at]++;
          putInLane(grid.blocks[grid.offsets[at] + n / 4], int(n % 4), ci);
          grid.cellMask[at] |= 1u << colliders[ci].layer;
        }
    }
  }

  void ensureGrid() {
    // New statics join in batches; many members turned movers (or stale loose entries) also call for one.
    if (grid.pending > kGridSlack + grid.members / 8 ||
        grid.loose.size() > grid.looseAtBuild + 4 * kGridSlack + grid.members / 4)
      rebuildGrid();
  }

  // Calls fn(slot) for every collider outside the grid cells; stops when fn returns false.
  template <class Fn>
  bool visitOthers(Fn&& fn) {
    for (BodySlot& b : bodies) {
      if (!b.alive) continue;
      for (uint32_t ci : b.colliders)
        if (colliders[ci].enabled && !fn(ci)) return false;
    }
    for (uint32_t ci : grid.loose)
      if (colliders[ci].home == kHomeLoose && !fn(ci)) return false;
    return true;
  }
  static bool laneTrigger(const GridBlock& b, int lane) { return (b.slot[lane] & kTriggerBit) != 0; }
  static uint32_t laneSlot(const GridBlock& b, int lane) { return b.slot[lane] & ~kTriggerBit; }

  // Distance along a unit ray to the collider's surface, or negative.
  float rayCollider(const ColliderSlot& c, const btVector3& from, const btVector3& dir, btVector3& normal) const {
    const btMatrix3x3& basis = c.world.getBasis();
    btVector3 o = (from - c.world.getOrigin()) * basis;  // into the shape's frame
    btVector3 d = dir * basis;
    btVector3 n(0, 0, 0);
    float t = -1.0f;
    switch (c.geometry.shape) {
      case ColliderShape::Box:
        t = rayBox(o, d, c.halfExtents, n);
        break;
      case ColliderShape::Sphere:
        t = raySphere(o, d, c.radius, n);
        break;
      case ColliderShape::Capsule:
        t = rayCapsule(o, d, c.radius, c.halfHeight, c.geometry.direction, n);
        break;
    }
    if (t >= 0.0f) normal = basis * n;
    return t;
  }

  bool sphereTouches(const ColliderSlot& c, const btVector3& centre, float r) const {
    btVector3 q = centre;
    q.setMax(c.boundsMin);
    q.setMin(c.boundsMax);
    if ((q - centre).length2() > r * r) return false;
    btVector3 p = (centre - c.world.getOrigin()) * c.world.getBasis();
    switch (c.geometry.shape) {
      case ColliderShape::Box:
        return sphereTouchesBox(p, r, c.halfExtents);
      case ColliderShape::Sphere: {
        float reach = r + c.radius;
        return p.length2() <= reach * reach;
      }
      case ColliderShape::Capsule:
        return sphereTouchesCapsule(p, r, c.radius, c.halfHeight, c.geometry.direction);
    }
    return false;
  }

  bool raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t mask, QueryTriggers triggers,
               RaycastResult* hit) {
    if (!finite(origin) || !finite(direction) || std::isnan(maxDistance)) {
      fail("raycast", "non-finite origin, direction or distance");
      return false;
    }
    float len = length(direction);
    if (len <= 1e-8f || maxDistance <= 0.0f) return false;
    ensureGrid();
    const btVector3 from = toBt(origin), dir = toBt(direction * (1.0f / len));
    const float maxT = std::min(maxDistance, kMaxRayLength);
    float inv[3];
    for (int i = 0; i < 3; ++i) inv[i] = dir[i] == 0.0f ? BT_LARGE_FLOAT : 1.0f / float(dir[i]);
    const float o[3] = {float(from.x()), float(from.y()), float(from.z())};
    const bool anyHit = hit == nullptr;
    float best = BT_LARGE_FLOAT;
    int bestSlot = -1;
    btVector3 bestNormal(0, 0, 0);

    // Exact test of one collider; false once any hit will do.
    auto exact = [&](uint32_t ci) {
      btVector3 n;
      float t = rayCollider(colliders[ci], from, dir, n);
      if (t < 0.0f || t > maxT) return true;
      if (t < best || (t == best && int(ci) < bestSlot)) {
        best = t;
        bestSlot = int(ci);
        bestNormal = n;
      }
      return !anyHit;
    };
    auto boundsHit = [&](const float* lo, const float* hi) {
      float t0 = 0.0f, t1 = std::min(best, maxT);
      for (int i = 0; i < 3; ++i) {
        float ta = (lo[i] - o[i]) * inv[i], tb = (hi[i] - o[i]) * inv[i];
        t0 = std::max(t0, std::min(ta, tb));
        t1 = std::min(t1, std::max(ta, tb));
      }
      return t0 <= t1;
    };
    const I4 maskLanes = I4{int32_t(mask), int32_t(mask), int32_t(mask), int32_t(mask)};
    const F4 o4[3] = {splat(o[0]), splat(o[1]), splat(o[2])};
    const F4 inv4[3] = {splat(inv[0]), splat(inv[1]), splat(inv[2])};
    auto block = [&](const GridBlock& b) {
      I4 wanted = (b.layerBit & maskLanes) != 0;
      if (!anyLane(wanted)) return true;
      F4 t0 = splat(0.0f), t1 = splat(std::min(best, maxT));
      for (int a = 0; a < 3; ++a) {
        F4 ta = (b.lo[a] - o4[a]) * inv4[a], tb = (b.hi[a] - o4[a]) * inv4[a];
        t0 = vmax(t0, vmin(ta, tb));
        t1 = vmin(t1, vmax(ta, tb));
      }
      I4 hits = (t0 <= t1) & wanted;
      for (int lane = 0; lane < 4; ++lane) {
        if (!hits[lane] || (laneTrigger(b, lane) && triggers == QueryTriggers::Ignore)) continue;
        if (!exact(laneSlot(b, lane))) return false;
      }
      return true;
    };
    auto other = [&](uint32_t ci) {
      const ColliderSlot& c = colliders[ci];
      if (!seen(c, mask, triggers)) return true;
      float lo[3] = {float(c.boundsMin.x()), float(c.boundsMin.y()), float(c.boundsMin.z())};
      float hi[3] = {float(c.boundsMax.x()), float(c.boundsMax.y()), float(c.boundsMax.z())};
      if (!boundsHit(lo, hi)) return true;
      return exact(ci);
    };

    bool go = visitOthers(other);
    for (size_t i = 0; go && i < grid.big.size(); ++i) go = block(grid.big[i]);
    if (go && grid.nx > 0) walkGrid(o, dir, inv, maxT, mask, best, block);
    if (bestSlot < 0) return false;
    if (hit) {
      hit->collider = colliderId(uint32_t(bestSlot));
      hit->distance = best;
      hit->point = toAx(from + dir * best);
      hit->normal = toAx(bestNormal);
    }
    return true;
  }

  // Visits the grid cells under the ray's XZ path, nearest first, until the
  // best hit so far lies before the next cell or fn returns false.
  template <class Fn>
  void walkGrid(const float* o, const btVector3& d, const float* inv, float maxT, uint32_t mask, const float& best,
                Fn&& fn) {
    float t0 = 0.0f, t1 = maxT;
    const float lo[2] = {grid.minX, grid.minZ};
    const float hi[2] = {grid.minX + grid.cell * float(grid.nx), grid.minZ + grid.cell * float(grid.nz)};
    const float oc[2] = {o[0], o[2]}, dc[2] = {float(d.x()), float(d.z())}, ic[2] = {inv[0], inv[2]};
    for (int a = 0; a < 2; ++a) {
      if (std::fabs(dc[a]) < 1e-12f) {
        if (oc[a] < lo[a] || oc[a] > hi[a]) return;
        continue;
      }
      float ta = (lo[a] - oc[a]) * ic[a], tb = (hi[a] - oc[a]) * ic[a];
      if (ta > tb) std::swap(ta, tb);
      t0 = std::max(t0, ta);
      t1 = std::min(t1, tb);
    }
    if (t0 > t1) return;
    int cell[2] = {grid.cellX(oc[0] + dc[0] * t0), grid.cellZ(oc[1] + dc[1] * t0)};
    const int count[2] = {grid.nx, grid.nz};
    int step[2];
    float next[2], delta[2];
    for (int a = 0; a < 2; ++a) {
      if (std::fabs(dc[a]) < 1e-12f) {
        step[a] = 0;
        next[a] = delta[a] = BT_LARGE_FLOAT;
        continue;
      }
      step[a] = dc[a] > 0 ? 1 : -1;
      float boundary = lo[a] + grid.cell * float(cell[a] + (step[a] > 0 ? 1 : 0));
      next[a] = (boundary - oc[a]) * ic[a];
      delta[a] = grid.cell * std::fabs(ic[a]);
    }
    for (;;) {
      size_t index = size_t(cell[1]) * size_t(grid.nx) + size_t(cell[0]);
      if (grid.cellMask[index] & mask)
        for (uint32_t i = grid.offsets[index]; i < grid.offsets[index + 1]; ++i)
          if (!fn(grid.blocks[i])) return;
      float exit = std::min(std::min(next[0], next[1]), t1);
      if (best <= exit || exit >= t1) return;
      int a = next[0] < next[1] ? 0 : 1;
      cell[a] += step[a];
      next[a] += delta[a];
      if (cell[a] < 0 || cell[a] >= count[a]) return;
    }
  }

  size_t overlapSphere(Vec3 centre, float radius, uint32_t mask, QueryTriggers triggers, std::vector<ColliderId>& out) {
    out.clear();
    if (!finite(centre) || !finite(radius) || radius < 0.0f) {
      fail("overlapSphere", "bad centre or radius");
      return 0;
    }
    ensureGrid();
    scratchSlots.clear();
    const btVector3 c = toBt(centre);
    const float r2 = radius * radius;
    const float p[3] = {centre.x, centre.y, centre.z};
    const I4 maskLanes = I4{int32_t(mask), int32_t(mask), int32_t(mask), int32_t(mask)};
    auto item = [&](const GridBlock& b) {
      I4 wanted = (b.layerBit & maskLanes) != 0;
      if (!anyLane(wanted)) return;
      F4 d2 = splat(0.0f);
      for (int a = 0; a < 3; ++a) {
        F4 pa = splat(p[a]);
        F4 e = vmax(vmax(b.lo[a] - pa, pa - b.hi[a]), splat(0.0f));
        d2 += e * e;
      }
      I4 near = (d2 <= splat(r2)) & wanted;
      for (int lane = 0; lane < 4; ++lane) {
        if (!near[lane] || (laneTrigger(b, lane) && triggers == QueryTriggers::Ignore)) continue;
        uint32_t ci = laneSlot(b, lane);
        if (sphereTouches(colliders[ci], c, radius)) scratchSlots.push_back(ci);
      }
    };
    visitOthers([&](uint32_t ci) {
      const ColliderSlot& col = colliders[ci];
      if (seen(col, mask, triggers) && sphereTouches(col, c, radius)) scratchSlots.push_back(ci);
      return true;
    });
    for (const GridBlock& b : grid.big) item(b);
    if (grid.nx > 0 && centre.x + radius >= grid.minX && centre.z + radius >= grid.minZ &&
        centre.x - radius <= grid.minX + grid.cell * float(grid.nx) &&
        centre.z - radius <= grid.minZ + grid.cell * float(grid.nz)) {
      int x0 = grid.cellX(centre.x - radius), x1 = grid.cellX(centre.x + radius);
      int z0 = grid.cellZ(centre.z - radius), z1 = grid.cellZ(centre.z + radius);
      for (int z = z0; z <= z1; ++z)
        for (int x = x0; x <= x1; ++x) {
          size_t index = size_t(z) * size_t(grid.nx) + size_t(x);
          if (!(grid.cellMask[index] & mask)) continue;
          for (uint32_t i = grid.offsets[index]; i < grid.offsets[index + 1]; ++i) item(grid.blocks[i]);
        }
    }
    // Colliders spanning several cells were found once per cell.
    std::sort(scratchSlots.begin(), scratchSlots.end());
    scratchSlots.erase(std::unique(scratchSlots.begin(), scratchSlots.end()), scratchSlots.end());
    for (uint32_t ci : scratchSlots) out.push_back(colliderId(ci));
    return out.size();
  }
};

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::step(float dt) {
  if (!finite(dt) || dt < 0.0f) {
    fail("step", "time step must be a finite number >= 0");
    return;
  }
  if (dt == 0.0f) {
    impl_->solidBegins.clear();
    impl_->triggerBegins.clear();
    return;
  }
  impl_->step(dt);
}

// Bodies.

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
  b.generation += 1;
  b.alive = true;
  b.mass = d.mass;
  b.drag = d.drag;
  b.angularDrag = d.angularDrag;
  b.useGravity = d.useGravity;
  b.kinematic = d.isKinematic;
  b.constraints = d.constraints & RigidbodyConstraints::FreezeAll;
  b.owner = d.owner;
  b.empty = std::make_unique<btEmptyShape>();
  b.compound = std::make_unique<btCompoundShape>();
  btRigidBody::btRigidBodyConstructionInfo info(d.mass, nullptr, b.empty.get(), btVector3(1, 1, 1));
  info.m_linearDamping = 0.0f;  // drag is applied by step() itself
  info.m_angularDamping = 0.0f;
  b.rb = std::make_unique<btRigidBody>(info);
  b.rb->setUserIndex(kBodyObject);
  b.rb->setUserIndex2(int(slot));
  btTransform t(toBt(d.rotation.normalized()), toBt(d.position));
  b.rb->setWorldTransform(t);
  b.rb->setInterpolationWorldTransform(t);
  w.addBody(b);
  w.liveBodies += 1;
  return w.bodyId(slot);
}

void PhysicsWorld::destroyBody(BodyId id) {
  Impl& w = *impl_;
  Impl::BodySlot* b = w.body(id, "destroyBody");
  if (!b) return;
  w.unbuild(*b);
  const btTransform bw = b->rb->getWorldTransform();
  // Its colliders stay where they are, as static colliders.
  std::vector<uint32_t> attached = b->colliders;
  for (uint32_t ci : attached) {
    Impl::ColliderSlot& c = w.colliders[ci];
    w.removeObject(c);
    btTransform pose = bw * btTransform(toBt(c.rotation.normalized()), toBt(c.position));
    c.position = toAx(pose.getOrigin());
    c.rotation = toAx(pose.getRotation());
    w.detach(c);
    w.buildShape(c);
    w.setWorld(c, c.local);
    w.addObject(c);
  }
  b->rb.reset();
  b->compound.reset();
  b->empty.reset();
  b->colliders.clear();
  b->children.clear();
  b->alive = false;
  w.freeBodies.push_back(uint32_t(id.index - 1));
  w.liveBodies -= 1;
}

bool PhysicsWorld::isValid(BodyId id) const {
  return id.index > 0 && id.index <= impl_->bodies.size() && impl_->bodies[id.index - 1].alive &&
         impl_->bodies[id.index - 1].generation == id.generation;
}

void PhysicsWorld::setBodyPose(BodyId id, Vec3 position, Quat rotation) {
  Impl::BodySlot* b = impl_->body(id, "setBodyPose");
  if (!b || !Impl::poseOk(position, rotation, "setBodyPose")) return;
  btTransform t(toBt(rotation.normalized()), toBt(position));
  b->rb->setWorldTransform(t);
  // A kinematic body derives its velocity from the last pose: a teleport has none.
  b->rb->setInterpolationWorldTransform(t);
  impl_->syncBody(*b);
}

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
  if (b->kinematic) return;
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
  b->useGravity = useGravity;
  b->rb->setGravity(useGravity && !b->kinematic ? toBt(kGravity) : btVector3(0, 0, 0));
}

bool PhysicsWorld::useGravity(BodyId id) const {
  const Impl::BodySlot* b = impl_->body(id, "useGravity");
  return b && b->useGravity;
}

void PhysicsWorld::setKinematic(BodyId id, bool kinematic) {
  Impl& w = *impl_;
  Impl::BodySlot* b = w.body(id, "setKinematic");
  if (!b || b->kinematic == kinematic) return;
  // Bullet sorts bodies into moving and fixed ones when they enter the world.
  w.unbuild(*b);
  b->kinematic = kinematic;
  if (kinematic) {
    b->rb->setLinearVelocity(btVector3(0, 0, 0));
    b->rb->setAngularVelocity(btVector3(0, 0, 0));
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

// Colliders.

ColliderId PhysicsWorld::createCollider(const ColliderDesc& d) {
  Impl& w = *impl_;
  if (!Impl::geometryOk(d.geometry, "createCollider") || !Impl::layerOk(d.layer, "createCollider") ||
      !Impl::poseOk(d.position, d.rotation, "createCollider"))
    return {};
  if (!finite(d.scale)) {
    fail("createCollider", "non-finite scale");
    return {};
  }
  if (!d.body.isNull() && !w.body(d.body, "createCollider")) return {};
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
    w.reshape(c, [&] { w.attach(c, d.body.index - 1); });
  }
  return w.colliderId(slot);
}

void PhysicsWorld::destroyCollider(ColliderId id) {
  Impl& w = *impl_;
  Impl::ColliderSlot* c = w.collider(id, "destroyCollider");
  if (!c) return;
  uint32_t slot = id.index - 1;
  w.forgetPairs(slot);
  w.reshape(*c, [&] {
    w.detach(*c);
    c->enabled = false;
  });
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
  if (c->position == position && c->rotation == rotation) return;
  c->position = position;
  c->rotation = rotation;
  btQuaternion rot = toBt(rotation.normalized());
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
    if (it != b.children.end()) b.compound->updateChildTransform(int(it - b.children.begin()), c->local);
  }
  w.syncBody(b);
}

void PhysicsWorld::setColliderGeometry(ColliderId id, const ColliderGeometry& geometry) {
  Impl& w = *impl_;
  Impl::ColliderSlot* c = w.collider(id, "setColliderGeometry");
  if (!c || !Impl::geometryOk(geometry, "setColliderGeometry") || c->geometry == geometry) return;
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
  w.reshape(*c, [&] {
    c->scale = scale;
    w.buildShape(*c);
  });
}

void PhysicsWorld::setColliderBody(ColliderId id, BodyId body, Vec3 position, Quat rotation) {
  Impl& w = *impl_;
  Impl::ColliderSlot* c = w.collider(id, "setColliderBody");
  if (!c || !Impl::poseOk(position, rotation, "setColliderBody")) return;
  if (!body.isNull() && !w.body(body, "setColliderBody")) return;
  w.reshape(*c, [&] {
    w.detach(*c);
    c->position = position;
    c->rotation = rotation;
    if (!body.isNull()) w.attach(*c, body.index - 1);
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

// Contacts and queries.

const std::vector<ContactPair>& PhysicsWorld::solidContactBegins() const { return impl_->solidBegins; }
const std::vector<ContactPair>& PhysicsWorld::triggerContactBegins() const { return impl_->triggerBegins; }

std::vector<ColliderId> PhysicsWorld::overlapSphere(Vec3 center, float radius, uint32_t layerMask,
                                                    QueryTriggers triggers) const {
  std::vector<ColliderId> out;
  impl_->overlapSphere(center, radius, layerMask, triggers, out);
  return out;
}

size_t PhysicsWorld::overlapSphere(Vec3 center, float radius, uint32_t layerMask, std::vector<ColliderId>& out,
                                   QueryTriggers triggers) const {
  return impl_->overlapSphere(center, radius, layerMask, triggers, out);
}

bool PhysicsWorld::raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask,
                           QueryTriggers triggers) const {
  return impl_->raycast(origin, direction, maxDistance, layerMask, triggers, nullptr);
}

bool PhysicsWorld::raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask, RaycastResult& hit,
                           QueryTriggers triggers) const {
  return impl_->raycast(origin, direction, maxDistance, layerMask, triggers, &hit);
}

size_t PhysicsWorld::bodyCount() const { return impl_->liveBodies; }
size_t PhysicsWorld::colliderCount() const { return impl_->liveColliders; }

}  // namespace ax
