#pragma once
// The inside of PhysicsWorld, shared by its sources: physics_world.cpp (the Bullet side: shapes,
// objects, stepping, contact begins), physics_bodies.cpp and physics_colliders.cpp (the calls by
// id) and physics_queries.cpp (the query grid and the exact shape tests). It includes Bullet, so
// nothing but those sources may include it.
#include <BulletCollision/CollisionShapes/btEmptyShape.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/physics/physics_world.h"

namespace ax {
namespace physics_detail {

inline btVector3 toBt(Vec3 v) { return {v.x, v.y, v.z}; }
inline Vec3 toAx(const btVector3& v) { return {float(v.x()), float(v.y()), float(v.z())}; }
inline btQuaternion toBt(Quat q) { return {q.x, q.y, q.z, q.w}; }
inline Quat toAx(const btQuaternion& q) { return {float(q.x()), float(q.y()), float(q.z()), float(q.w())}; }

inline bool finite(float f) { return std::isfinite(f); }
inline bool finite(Vec3 v) { return finite(v.x) && finite(v.y) && finite(v.z); }
inline bool finite(Quat q) { return finite(q.x) && finite(q.y) && finite(q.z) && finite(q.w); }
inline bool usableRotation(Quat q) { return finite(q) && (q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w) > 1e-12f; }

inline void fail(const char* where, const std::string& what) {
  log::error(std::string("physics: ") + where + ": " + what);
}

// A body's freedom per axis under its constraints: 0 where frozen, 1 where free.
inline btVector3 axisFactors(RigidbodyConstraints c, RigidbodyConstraints fx, RigidbodyConstraints fy,
                             RigidbodyConstraints fz) {
  return {hasAll(c, fx) ? 0.0f : 1.0f, hasAll(c, fy) ? 0.0f : 1.0f, hasAll(c, fz) ? 0.0f : 1.0f};
}
inline btVector3 linearFactors(RigidbodyConstraints c) {
  return axisFactors(c, RigidbodyConstraints::FreezePositionX, RigidbodyConstraints::FreezePositionY,
                     RigidbodyConstraints::FreezePositionZ);
}
inline btVector3 angularFactors(RigidbodyConstraints c) {
  return axisFactors(c, RigidbodyConstraints::FreezeRotationX, RigidbodyConstraints::FreezeRotationY,
                     RigidbodyConstraints::FreezeRotationZ);
}

// What a Bullet collision object stands for (its user index); user index 2 is the slot.
enum ObjectKind : int { kStaticCollider = 1, kAttachedTrigger = 2, kBodyObject = 3 };

// The query grid over static colliders: the side of a cell.
constexpr float kGridCell = 4.0f;
// How far from the origin a static collider may reach on any axis: the grid's cells are counted
// in ints, and a stage beyond this (a hand-edited 3e38) is refused rather than converted.
constexpr double kStaticReach = 1e6;

// The cell (0 .. n - 1) of a place counted in cells from the grid's edge, clamped while still a
// float: a place far outside the grid (or NaN) is never converted to an int it does not fit.
inline int gridCellAlong(float f, int n) {
  if (!(f >= 0.0f)) return 0;
  if (f >= float(n)) return n - 1;
  return std::min(int(f), n - 1);
}

// Where queries find a static collider.
enum QueryHome : uint8_t { kHomeNone, kHomeGrid, kHomeLoose };

// Four lanes of floats or ints (GCC/Clang vector extensions): grid entries are
// tested four at a time.
typedef float F4 __attribute__((vector_size(16)));
typedef int32_t I4 __attribute__((vector_size(16)));

}  // namespace physics_detail

using namespace physics_detail;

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
    int cellX(float x) const { return gridCellAlong((x - minX) / cell, nx); }
    int cellZ(float z) const { return gridCellAlong((z - minZ) / cell, nz); }
  };

  struct BodySlot {
    uint32_t generation = 0;
    bool alive = false;
    float mass = 1.0f;
    float drag = 0.0f;
    float angularDrag = 0.05f;
    bool useGravity = true;
    bool kinematic = false;
    bool continuous = false;
    btTransform before;  // continuous bodies: the pose at the start of the step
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

  Impl();
  ~Impl();

  // Ids.
  ColliderId colliderId(uint32_t slot) const { return {slot + 1, colliders[slot].generation}; }
  BodyId bodyId(uint32_t slot) const { return {slot + 1, bodies[slot].generation}; }

  BodySlot* body(BodyId id, const char* where);
  const BodySlot* body(BodyId id, const char* where) const { return const_cast<Impl*>(this)->body(id, where); }
  ColliderSlot* collider(ColliderId id, const char* where);
  const ColliderSlot* collider(ColliderId id, const char* where) const;
  uint32_t slotOf(const BodySlot& b) const { return uint32_t(&b - bodies.data()); }
  uint32_t slotOf(const ColliderSlot& c) const { return uint32_t(&c - colliders.data()); }

  static bool geometryOk(const ColliderGeometry& g, const char* where);
  static bool layerOk(int layer, const char* where);
  static bool poseOk(Vec3 p, Quat r, const char* where);
  // A static collider of this shape, scale and pose stays within kStaticReach of the origin;
  // logged and false otherwise.
  static bool withinReach(const ColliderGeometry& g, Vec3 scale, Vec3 position, const std::string& where);

  // Shape and frame of a collider from its geometry, scale and pose.
  void buildShape(ColliderSlot& c);

  void setWorld(ColliderSlot& c, const btTransform& t);

  btTransform bodyTransform(const ColliderSlot& c) const { return bodies[c.body - 1].rb->getWorldTransform(); }

  // Static colliders and attached triggers are objects of their own; attached
  // solids are children of their body's compound shape.
  bool ownObject(const ColliderSlot& c) const { return c.body == 0 || c.trigger; }
  bool inCompound(const ColliderSlot& c) const { return c.body != 0 && !c.trigger && c.enabled; }

  void addObject(ColliderSlot& c);
  void removeObject(ColliderSlot& c);

  // Mass, flags, factors and gravity of a body from its settings.
  void configureBody(BodySlot& b);

  void addBody(BodySlot& b);
  void removeBody(BodySlot& b);

  // Takes a body out of the world and empties its compound, so its colliders
  // can change; build() puts it back.
  void unbuild(BodySlot& b);
  void build(BodySlot& b);

  // Puts the world frames of a body's colliders (and its triggers' objects)
  // where the body now is.
  void syncBody(BodySlot& b);

  // Changes a collider through fn while it is out of the world, then puts it
  // (and the compounds of its old and new bodies) back.
  template <class Fn>
  void reshape(ColliderSlot& c, Fn&& fn);

  void forgetPairs(uint32_t slot);

  void attach(ColliderSlot& c, uint32_t bodySlot);
  void detach(ColliderSlot& c);

  // The collider behind a contact point's side: a body's compound child, or the object's own collider.
  int resolve(const btCollisionObject* o, int childIndex) const;

  void collectContacts();

  void step(float dt);
  // Brings a continuous body back to where its step's motion first meets a solid.
  void sweepBack(BodySlot& b);

  // Queries and their grid (physics_queries.cpp).
  bool seen(const ColliderSlot& c, uint32_t mask, QueryTriggers triggers) const;

  void indexStatic(ColliderSlot& c);
  void staticMoved(ColliderSlot& c);
  // Marks the collider's grid entries dead (or gives them a new layer).
  void relistGrid(const ColliderSlot& c, uint32_t layerBit);
  void leaveGrid(ColliderSlot& c);
  static GridBlock emptyBlock();
  void putInLane(GridBlock& b, int lane, uint32_t ci) const;

  void rebuildGrid();

  void ensureGrid();

  // Calls fn(slot) for every collider outside the grid cells; stops when fn returns false.
  template <class Fn>
  bool visitOthers(Fn&& fn);
  static bool laneTrigger(const GridBlock& b, int lane) { return (b.slot[lane] & kTriggerBit) != 0; }
  static uint32_t laneSlot(const GridBlock& b, int lane) { return b.slot[lane] & ~kTriggerBit; }

  // Distance along a unit ray to the collider's surface, or negative.
  float rayCollider(const ColliderSlot& c, const btVector3& from, const btVector3& dir, btVector3& normal) const;

  bool sphereTouches(const ColliderSlot& c, const btVector3& centre, float r) const;

  bool raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t mask, QueryTriggers triggers,
               RaycastResult* hit);

  // Visits the grid cells under the ray's XZ path, nearest first, until the
  // best hit so far lies before the next cell or fn returns false.
  template <class Fn>
  void walkGrid(const float* o, const btVector3& d, const float* inv, float maxT, uint32_t mask, const float& best,
                Fn&& fn);

  size_t overlapSphere(Vec3 centre, float radius, uint32_t mask, QueryTriggers triggers, std::vector<ColliderId>& out);
};

}  // namespace ax
