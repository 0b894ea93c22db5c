// PhysicsWorld's queries (overlapSphere, raycast), the grid that answers them and the exact shape
// tests they end in. They do not use Bullet's broadphase: an XZ grid over the static colliders
// that never moved (trees, obstacles, track pieces) answers most of them, and the few others
// (body colliders, statics moved by hand, new ones waiting for the next rebuild) are tested one
// by one.
#include "engine/physics/physics_world.h"
#include "engine/physics/physics_world_impl.h"

namespace ax {
namespace {

// Longest ray tested; it turns an infinite maxDistance into a finite limit for the arithmetic
// below.
constexpr float kMaxRayLength = 1e6f;

// The grid: at most this many cells (larger ones when the colliders spread wide), a collider
// spanning more cells than kGridMaxCellsPerCollider is tested on its own, and new statics wait
// for a rebuild in batches.
constexpr int kGridMaxCells = 1 << 16;
// A footprint of 8 by 8 cells (64) is still listed cell by cell; one of 9 by 8 (72) goes to
// grid.big.
constexpr int kGridMaxCellsPerCollider = 64;
constexpr size_t kGridSlack = 8;

// Four lanes at a time.
inline F4 splat(float v) { return F4{v, v, v, v}; }
inline F4 vmin(F4 a, F4 b) { return a < b ? a : b; }
inline F4 vmax(F4 a, F4 b) { return a > b ? a : b; }
inline bool anyLane(I4 m) { return (m[0] | m[1] | m[2] | m[3]) != 0; }

// Ray against shapes in their own frame (centre at the origin). dir is unit
// length; returns the entry distance, or a negative value for a miss or when
// the origin is inside (rays do not see the collider they start in).
float rayBox(const btVector3& o, const btVector3& d, const btVector3& half, btVector3& n) {
  // Slab method: each axis gives the stretch of t in which the ray is between two opposite faces,
  // and the ray is in the box while all three stretches overlap. With half extents of 1, an origin
  // at x = -3 and direction +x, that stretch is 2 to 4, so the entry is 2 and the normal points to
  // -x.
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
  // A negative entry covers both an origin inside the box and a box wholly behind it.
  if (enterAxis < 0 || tEnter < 0.0f) return -1.0f;
  n.setZero();
  n[enterAxis] = d[enterAxis] > 0 ? -1.0f : 1.0f;
  return tEnter;
}

// Smaller root of t * t + 2 * b * t + c = 0, whose first factor is 1 only because d is unit
// length. For o = (-3, 0, 0), r = 1 and d = +x: c = 8, b = -3, disc = 1, so t = 3 - 1 = 2.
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
  // With the axis component removed, the straight side becomes a circle of radius r in the plane
  // across the axis.
  oc[axis] = 0.0f;
  dc[axis] = 0.0f;
  // Inside the capsule: no hit.
  btVector3 closest(0, 0, 0);
  closest[axis] = std::clamp(oa, -h, h);
  if ((o - closest).length2() <= r * r) return -1.0f;

  float best = -1.0f;
  float a = dc.dot(dc);
  // When the ray runs along the axis, a is too small to divide by, and the end spheres alone
  // decide.
  if (a > 1e-12f) {
    float b = oc.dot(dc), c = oc.dot(oc) - r * r;
    float disc = b * b - a * c;
    if (disc >= 0.0f) {
      float t = (-b - std::sqrt(disc)) / a;
      float along = oa + da * t;
      // The circle stands for an endless cylinder, so its hit counts only between the segment's
      // ends.
      if (t >= 0.0f && along >= -h && along <= h) {
        best = t;
        n = (oc + dc * t) / r;
      }
    }
  }
  // The smallest distance wins, so the half of an end sphere that lies within the side does not
  // hide the outer surface.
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
  // q is the box's nearest point to p. With half extents of 1 and p = (3, 0, 0) it is (1, 0, 0),
  // so a sphere of radius 2 just touches, and that counts.
  btVector3 q(std::clamp(float(p.x()), -float(half.x()), float(half.x())),
              std::clamp(float(p.y()), -float(half.y()), float(half.y())),
              std::clamp(float(p.z()), -float(half.z()), float(half.z())));
  return (p - q).length2() <= r * r;
}
bool sphereTouchesCapsule(const btVector3& p, float r, float capR, float h, int axis) {
  btVector3 q(0, 0, 0);
  // Nearest point of the segment; seen from there the capsule acts as a sphere, so the two radii
  // simply add up.
  q[axis] = std::clamp(float(p[axis]), -h, h);
  float reach = r + capR;
  return (p - q).length2() <= reach * reach;
}

}  // namespace

bool PhysicsWorld::Impl::seen(const ColliderSlot& c, uint32_t mask, QueryTriggers triggers) const {
  return (mask & (1u << c.layer)) != 0 && !(c.trigger && triggers == QueryTriggers::Ignore);
}

// Makes the collider loose, to be tested one by one. An entry in grid.loose can outlast the
// collider's loose state, so listedLoose keeps a slot from being listed twice. Movers stay loose
// through a rebuild and so do not count as pending.
void PhysicsWorld::Impl::indexStatic(ColliderSlot& c) {
  c.home = kHomeLoose;
  if (!c.listedLoose) {
    grid.loose.push_back(slotOf(c));
    c.listedLoose = true;
  }
  if (!c.mover) grid.pending += 1;
}

void PhysicsWorld::Impl::staticMoved(ColliderSlot& c) {
  // A collider moved by hand once will likely move again: keep it out of the grid.
  if (c.home == kHomeGrid) {
    // leaveGrid has to come first, as it acts only while home is kHomeGrid; mover has to be set
    // before indexStatic, which would otherwise count the collider as pending.
    leaveGrid(c);
    c.mover = true;
    indexStatic(c);
  }
}

// Rewrites the layer bit of the collider's lanes in place: 0 hides it from queries, another bit
// moves it to that layer. It finds the lanes through c.cells from the last rebuild, so c has to be
// a grid member.
void PhysicsWorld::Impl::relistGrid(const ColliderSlot& c, uint32_t layerBit) {
  uint32_t slot = slotOf(c);
  auto update = [&](GridBlock& b) {
    // Lanes at 0 are passed over, because unused lanes hold slot 0 too and would match the
    // collider in that slot. A cleared lane therefore cannot be brought back before the next
    // rebuild.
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
      // Bits are only added, since other colliders in the cell may need the old one; a leftover
      // bit costs a visit but gives no wrong hit.
      grid.cellMask[cell] |= layerBit;
    }
}

void PhysicsWorld::Impl::leaveGrid(ColliderSlot& c) {
  if (c.home != kHomeGrid) return;
  relistGrid(c, 0);
  c.home = kHomeNone;
}

PhysicsWorld::Impl::GridBlock PhysicsWorld::Impl::emptyBlock() {
  GridBlock b;
  for (int a = 0; a < 3; ++a) {
    b.lo[a] = splat(BT_LARGE_FLOAT);
    b.hi[a] = splat(-BT_LARGE_FLOAT);
  }
  b.layerBit = I4{0, 0, 0, 0};
  for (uint32_t& s : b.slot) s = 0;
  return b;
}

void PhysicsWorld::Impl::putInLane(GridBlock& b, int lane, uint32_t ci) const {
  const ColliderSlot& c = colliders[ci];
  for (int a = 0; a < 3; ++a) {
    b.lo[a][lane] = float(c.boundsMin[a]);
    b.hi[a][lane] = float(c.boundsMax[a]);
  }
  b.layerBit[lane] = int32_t(1u << c.layer);
  // The trigger flag travels in the slot word, so the filter can read it without touching the
  // collider; collider indexes must leave kTriggerBit free.
  b.slot[lane] = ci | (c.trigger ? kTriggerBit : 0u);
}

// Sorts every live collider that has a home into movers, which stay loose, and grid members.
// Members are then handled in two passes: count the entries per cell, then fill blocks of exactly
// the size needed.
void PhysicsWorld::Impl::rebuildGrid() {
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
  // nx stays 0 without members, and both queries take that as no cells to search.
  grid.nx = grid.nz = 0;
  if (members.empty()) return;
  // Cells double in size until their number fits: 512 by 256 (131072) is over the limit of 65536,
  // and doubling gives 256 by 128 (32768).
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
    // The empty range makes the cell loops run zero times, and its negative end tells relistGrid
    // to look in grid.big.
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
  // Cell i owns the blocks from offsets[i] up to offsets[i + 1]; the count is rounded up, so 5
  // entries take (5 + 3) / 4 = 2 blocks.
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

// Both queries call this before searching. With 80 members a rebuild comes at 19 pending statics
// (above 8 + 10), or at 53 loose entries more than the last build left (above 32 + 20).
void PhysicsWorld::Impl::ensureGrid() {
  // New statics join in batches; many members turned movers (or stale loose entries) also call for one.
  if (grid.pending > kGridSlack + grid.members / 8 ||
      grid.loose.size() > grid.looseAtBuild + 4 * kGridSlack + grid.members / 4)
    rebuildGrid();
}

template <class Fn>
bool PhysicsWorld::Impl::visitOthers(Fn&& fn) {
  for (BodySlot& b : bodies) {
    if (!b.alive) continue;
    for (uint32_t ci : b.colliders)
      if (colliders[ci].enabled && !fn(ci)) return false;
  }
  // home is checked again because an entry may be left over from a collider that is no longer
  // loose.
  for (uint32_t ci : grid.loose)
    if (colliders[ci].home == kHomeLoose && !fn(ci)) return false;
  return true;
}

float PhysicsWorld::Impl::rayCollider(const ColliderSlot& c, const btVector3& from, const btVector3& dir,
                                      btVector3& normal) const {
  const btMatrix3x3& basis = c.world.getBasis();
  // A vector times the basis multiplies by its transpose, which is the inverse for a rotation;
  // lengths are kept, so t is valid in the world as well.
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

bool PhysicsWorld::Impl::sphereTouches(const ColliderSlot& c, const btVector3& centre, float r) const {
  // Cheap test first: the centre clamped to the world bounds is their nearest point, and a sphere
  // that cannot reach it cannot reach the shape inside.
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

bool PhysicsWorld::Impl::raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t mask, QueryTriggers triggers,
                                 RaycastResult* hit) {
  if (!finite(origin) || !finite(direction) || std::isnan(maxDistance)) {
    fail("raycast", "non-finite origin, direction or distance");
    return false;
  }
  float len = length(direction);
  if (len <= 1e-8f || maxDistance <= 0.0f) return false;
  ensureGrid();
  // Unit length makes t a world distance: (0, 0, 2) becomes (0, 0, 1), and maxDistance keeps its
  // meaning.
  const btVector3 from = toBt(origin), dir = toBt(direction * (1.0f / len));
  const float maxT = std::min(maxDistance, kMaxRayLength);
  float inv[3];
  // A large finite number in place of 1 / 0 avoids the NaN of 0 * infinity when the origin lies
  // exactly on a bound.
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
    // On equal distances the lower slot wins, so among the colliders tested the order does not
    // matter.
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

  // Loose and large colliders go first, so a hit on one of them can end the grid walk early; go
  // turns false when any hit is enough and one was found.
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

template <class Fn>
void PhysicsWorld::Impl::walkGrid(const float* o, const btVector3& d, const float* inv, float maxT, uint32_t mask,
                                  const float& best, Fn&& fn) {
  // Steps through the cells in the order the ray crosses them, in XZ only. First the ray is
  // clipped to the grid's rectangle.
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
    // next is the distance to the coming border on each axis, delta the distance between borders.
    // With cells 10 wide starting at 0, origin x = 12 and direction +x: cell 1, border 20, next 8,
    // delta 10.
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
    // A hit no farther than this cell's exit cannot be beaten by a later cell; reaching t1 means
    // the ray has ended or left the grid.
    if (best <= exit || exit >= t1) return;
    int a = next[0] < next[1] ? 0 : 1;
    cell[a] += step[a];
    next[a] += delta[a];
    if (cell[a] < 0 || cell[a] >= count[a]) return;
  }
}

size_t PhysicsWorld::Impl::overlapSphere(Vec3 centre, float radius, uint32_t mask, QueryTriggers triggers,
                                         std::vector<ColliderId>& out) {
  out.clear();
  if (!finite(centre) || !finite(radius) || radius < 0.0f) {
    fail("overlapSphere", "bad centre or radius");
    return 0;
  }
  ensureGrid();
  // This buffer belongs to the world and is reused between calls, so two overlap queries on the
  // same world must not run at once.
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
      // Distance outside the bounds on this axis, 0 within: for bounds 2 to 4, p = 1 gives 1, p =
      // 3 gives 0 and p = 6 gives 2.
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
  // unique removes only equal neighbours, which is why the sort has to precede it; the sort also
  // puts the result in slot order.
  scratchSlots.erase(std::unique(scratchSlots.begin(), scratchSlots.end()), scratchSlots.end());
  for (uint32_t ci : scratchSlots) out.push_back(colliderId(ci));
  return out.size();
}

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

// The null hit asks for a plain yes or no, so the search stops at the first collider met instead
// of looking for the nearest.
bool PhysicsWorld::raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask,
                           QueryTriggers triggers) const {
  return impl_->raycast(origin, direction, maxDistance, layerMask, triggers, nullptr);
}

bool PhysicsWorld::raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask, RaycastResult& hit,
                           QueryTriggers triggers) const {
  return impl_->raycast(origin, direction, maxDistance, layerMask, triggers, &hit);
}

}  // namespace ax
