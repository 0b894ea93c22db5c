#include "game/app/TrackView.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "game/core/Layers.h"
#include "game/gameplay/FieldOfView.h"

namespace {
// The road's surface stands at 0.5; a ray that first meets the track's layer far above it met a
// fence, whose top no runner stands on.
constexpr float kRayFrom = 5;
constexpr float kRoadLow = 0.3f, kRoadHigh = 0.75f;
constexpr float kBehind = 2;        // rows kept in view behind the runner
constexpr float kSideReach = 1.5f;  // things a little to the side of the grid still count
constexpr uint32_t kThings =
    Layers::Mask(Layers::OBSTACLE) | Layers::Mask(Layers::TREE) | Layers::Mask(Layers::CHARACTER);

// The world bounds of a collider on the road: its shape's extent about its centre, scaled as its
// object is (the things on the track stand upright, so a turn about the vertical changes little).
void Bounds(const ax::Collider& c, float& x0, float& x1, float& z0, float& z1) {
  const ax::Transform* t = c.transform();
  ax::ColliderGeometry g = c.geometry();
  ax::Vec3 s = t->lossyScale();
  ax::Vec3 mid = t->transformPoint(g.center);
  float hx = 0, hz = 0;
  if (g.shape == ax::ColliderShape::Box) {
    hx = std::fabs(g.size.x * s.x) / 2;
    hz = std::fabs(g.size.z * s.z) / 2;
  } else {
    hx = std::fabs(g.radius * s.x);
    hz = std::fabs(g.radius * s.z);
  }
  x0 = mid.x - hx;
  x1 = mid.x + hx;
  z0 = mid.z - hz;
  z1 = mid.z + hz;
}
}  // namespace

int TrackView::CellOf(float x) { return static_cast<int>(std::lround((x + HALF_WIDTH) / CELL)); }

int TrackView::RowOf(float z) { return static_cast<int>(std::floor(z / ROW)); }

void TrackView::Reset() {
  road_.clear();
  things_.clear();
  lastSeen_.clear();
}

void TrackView::ReadRow(int row) {
  std::bitset<CELLS> cells;
  float z = (static_cast<float>(row) + 0.5f) * ROW;
  for (int i = 0; i < CELLS; ++i) {
    ax::RaycastHit hit;
    ++rays_;
    if (ax::Physics::Raycast({XOf(i), kRayFrom, z}, {0, -1, 0}, hit, kRayFrom + 1, Layers::GROUND_MASK,
                             ax::QueryTriggers::Ignore))
      cells[static_cast<size_t>(i)] = hit.point.y > kRoadLow && hit.point.y < kRoadHigh;
  }
  road_[row] = cells;
}

void TrackView::Misjudge(float amount, uint64_t salt) {
  if (amount <= 0) return;
  for (Thing& t : things_) {
    // A hash of the thing and the player: a fixed error, not a flicker.
    uint64_t h = (t.id.packed() + salt) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 29;
    float off = amount * (static_cast<float>(h % 2001) / 1000.0f - 1);
    t.x0 += off;
    t.x1 += off;
    t.at.x += off;
  }
}

bool TrackView::Road(float x, float z) const {
  int cell = CellOf(x);
  if (cell < 0 || cell >= CELLS) return false;
  auto it = road_.find(RowOf(z));
  if (it == road_.end()) return true;
  return it->second[static_cast<size_t>(cell)];
}

void TrackView::Look(ax::Vec3 runner, float ahead, float seconds) {
  // The rows that came into view.
  for (int row = RowOf(runner.z - kBehind), last = RowOf(runner.z + ahead); row <= last; ++row)
    if (!road_.count(row)) ReadRow(row);

  // What stands on the stretch: one sphere over it, then each collider by its tag.
  float from = runner.z - kBehind, to = runner.z + ahead;
  ax::Vec3 centre{0, 0.5f, (from + to) / 2};
  float radius = std::sqrt((to - from) * (to - from) / 4 + (HALF_WIDTH + kSideReach) * (HALF_WIDTH + kSideReach));
  std::unordered_map<uint64_t, ax::Vec3> seen;
  things_.clear();
  for (ax::Collider* c : ax::Physics::OverlapSphere(centre, radius, kThings)) {
    ax::GameObject* go = c->gameObject();
    if (!go || !c->enabled()) continue;
    Thing t;
    t.id = go->id();
    Bounds(*c, t.x0, t.x1, t.z0, t.z1);
    if (t.z1 < from || t.z0 > to || t.x1 < -HALF_WIDTH - kSideReach || t.x0 > HALF_WIDTH + kSideReach) continue;
    t.at = go->transform()->position();
    if (go->compareTag(Layers::OBSTACLE_TAG)) t.kind = Kind::Obstacle;
    else if (go->compareTag(Layers::WOOD_TAG)) t.kind = Kind::Tree;
    else if (go->compareTag(Layers::ENEMY_TAG)) t.kind = Kind::SmallMonster;
    else if (go->compareTag(Layers::NPC_TAG)) t.kind = Kind::Bystander;
    else if (go->layer() == Layers::CHARACTER) t.kind = Kind::BigMonster;
    else continue;
    if (FieldOfView* eyes = go->getComponent<FieldOfView>()) {
      ax::Vec3 f = go->transform()->forward();
      f.y = 0;
      t.forward = ax::normalize(f);
      t.viewRadius = eyes->viewRadius;
      t.viewAngle = eyes->viewAngle;
    }
    if (t.kind == Kind::SmallMonster || t.kind == Kind::BigMonster || t.kind == Kind::Bystander) {
      uint64_t key = t.id.packed();
      seen[key] = t.at;
      if (auto was = lastSeen_.find(key); was != lastSeen_.end()) {
        ax::Vec3 d = t.at - was->second;
        d.y = 0;
        t.moving = ax::length(d) > 1e-4f;
        if (seconds > 0) t.velocity = d / seconds;
      }
    }
    things_.push_back(t);
  }
  lastSeen_ = std::move(seen);
  // Keep the rows near the runner only: a stage is short, but a session is long.
  for (auto it = road_.begin(); it != road_.end();)
    it = it->first < RowOf(runner.z - 2 * kBehind) ? road_.erase(it) : std::next(it);
}
