#include "game/app/RunPlanner.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
using Kind = TrackView::Kind;
using Thing = TrackView::Thing;

constexpr float kRunSpeed = 7;        // the runner's pace, units per second
constexpr float kSmallChase = 4.8f;   // a small monster's, on the chase
constexpr float kBigChase = 1.8f;     // a big monster's
constexpr float kSmallReach = 0.48f;  // a small monster bursts on him this close (its body)
constexpr float kBigBody = 0.75f;     // a big monster's body
constexpr float kBigStrike = 3;       // and how near it strikes
constexpr float kBystanderReach = 0.39f;
constexpr float kPredictFor = 1.5f;  // seconds a chase is followed ahead
constexpr float kThreatNear = 9;
constexpr float kTreeSure = 0.1f;  // how far inside a trunk's edge he aims to meet it         // a chasing monster this
                                   // near makes a stop for a tree a bad idea

float Clamp(float v, float a, float b) { return std::max(a, std::min(v, b)); }

// Whether the segment from a to b (on the road's plane, x and z) passes through the box.
bool Crosses(float ax_, float az, float bx, float bz, const Thing& box) {
  const float shrink = 0.05f;
  float x0 = box.x0 + shrink, x1 = box.x1 - shrink, z0 = box.z0 + shrink, z1 = box.z1 - shrink;
  if (x0 >= x1 || z0 >= z1) return false;
  float t0 = 0, t1 = 1;
  float d[2] = {bx - ax_, bz - az}, o[2] = {ax_, az}, lo[2] = {x0, z0}, hi[2] = {x1, z1};
  for (int k = 0; k < 2; ++k) {
    if (std::fabs(d[k]) < 1e-9f) {
      if (o[k] < lo[k] || o[k] > hi[k]) return false;
      continue;
    }
    float ta = (lo[k] - o[k]) / d[k], tb = (hi[k] - o[k]) / d[k];
    if (ta > tb) std::swap(ta, tb);
    t0 = std::max(t0, ta);
    t1 = std::min(t1, tb);
    if (t0 > t1) return false;
  }
  return true;
}

bool Character(Kind k) { return k == Kind::SmallMonster || k == Kind::BigMonster; }
}  // namespace

void RunPlanner::PriceRoad(const TrackView& view, const Runner& r) {
  // He stands while the road is under his middle; near its edge a slip or a push puts him in.
  static const float kHard[] = {0, 0.1f, -0.1f, 0.2f, -0.2f};
  static const float kSoft[] = {0.3f, -0.3f, 0.4f, -0.4f};
  (void)r;
  for (int row = 0; row < rows_; ++row) {
    float z = RowZ(row);
    for (int c = 0; c < TrackView::CELLS; ++c) {
      float x = TrackView::XOf(c);
      float p = 0;
      for (float d : kHard)
        if (!view.Road(x + d, z)) p = FALL;
      if (p == 0)
        for (float d : kSoft)
          if (!view.Road(x + d, z)) p += EDGE;
      Add(row, c, p);
    }
  }
}

void RunPlanner::PriceThings(const TrackView& view, const Runner& r, const Style& s) {
  const std::vector<Thing>& things = view.Things();
  const float hw = r.halfWidth;
  // Rows and cells a rectangle on the road covers (grown by `grow`), visited with their distance
  // sideways from it.
  auto cover = [&](float x0, float x1, float z0, float z1, float grow, auto&& visit) {
    int ra = std::max(0, static_cast<int>(std::ceil((z0 - grow - z0_) / TrackView::ROW)));
    int rb = std::min(rows_ - 1, static_cast<int>(std::floor((z1 + grow - z0_) / TrackView::ROW)));
    int ca = std::max(0, TrackView::CellOf(x0 - grow) - 1),
        cb = std::min(TrackView::CELLS - 1, TrackView::CellOf(x1 + grow) + 1);
    for (int row = ra; row <= rb; ++row)
      for (int c = ca; c <= cb; ++c) {
        float x = TrackView::XOf(c);
        float side = std::fabs(x - Clamp(x, x0, x1));
        if (side <= grow) visit(row, c, side);
      }
  };
  // A chase seen now, followed ahead to when he gets there.
  auto chaseAt = [&](const Thing& t, int row) {
    float seconds = std::min(kPredictFor, (RowZ(row) - r.z) / kRunSpeed);
    if (!t.moving || seconds <= 0) return t.at;
    float speed = t.kind == Kind::SmallMonster ? kSmallChase : kBigChase;
    ax::Vec3 to{r.x - t.at.x, 0, r.z - t.at.z};
    float d = ax::length(to);
    if (d < 1e-4f) return t.at;
    return t.at + to * (std::min(d, speed * seconds) / d);
  };
  auto blocked = [&](float ax_, float az, float bx, float bz) {
    for (const Thing& b : things)
      if ((b.kind == Kind::Obstacle || b.kind == Kind::Tree) && Crosses(ax_, az, bx, bz, b)) return true;
    return false;
  };
  bool threat = false;  // something is after him: no stopping
  for (const Thing& t : things)
    if (Character(t.kind) && t.moving && std::fabs(t.at.z - r.z) < kThreatNear) threat = true;

  for (const Thing& t : things) {
    switch (t.kind) {
      case Kind::Obstacle: {
        float hit = r.planks <= 0 ? FATAL_HIT : HIT;
        cover(t.x0, t.x1, t.z0 - hw, t.z1 + hw, hw + s.margin, [&](int row, int c, float side) {
          Add(row, c, side < hw + 0.05f ? hit : NEAR * (1 - (side - hw) / (s.margin + 0.05f)));
        });
        break;
      }
      case Kind::Tree: {
        // The stop at its trunk: the one row where he meets it.
        bool risky = threat;
        for (const Thing& m : things)
          if (m.kind == Kind::BigMonster && ax::distance(m.at, t.at) < m.viewRadius + 3) risky = true;
        float meet = t.z0 - hw;
        int row = static_cast<int>(std::floor((meet - z0_) / TrackView::ROW));
        if (row < 0 || row >= rows_) break;
        // Where his body meets the trunk, with a little to spare: a graze may miss it.
        for (int c = 0; c < TrackView::CELLS; ++c) {
          float x = TrackView::XOf(c);
          if (x > t.x0 - hw + kTreeSure && x < t.x1 + hw - kTreeSure) Add(row, c, risky ? TREE_UNDER_THREAT : TREE);
        }
        break;
      }
      case Kind::Bystander: {
        int row = static_cast<int>(std::lround((t.at.z - z0_) / TrackView::ROW));
        if (row < 0 || row >= rows_) break;
        float reach = kBystanderReach + hw + 0.2f;
        for (int c = 0; c < TrackView::CELLS; ++c)
          if (std::fabs(TrackView::XOf(c) - t.at.x) < reach) Add(row, c, BYSTANDER);
        break;
      }
      case Kind::SmallMonster:
      case Kind::BigMonster: {
        const bool big = t.kind == Kind::BigMonster;
        // Its eyes, while it has not seen him: he keeps out of the cone, or behind cover.
        if (t.viewRadius > 0 && !t.moving) {
          float reach = t.viewRadius + hw + s.coneMargin;
          float half = t.viewAngle / 2 + s.coneMargin * 10;
          cover(t.at.x, t.at.x, t.at.z, t.at.z, reach, [&](int row, int c, float) {
            float x = TrackView::XOf(c), z = RowZ(row);
            ax::Vec3 to{x - t.at.x, 0, z - t.at.z};
            float d = ax::length(to);
            if (d > reach) return;
            if (d > 1e-4f && ax::angleBetween(t.forward, to) >= half) return;
            if (blocked(t.at.x, t.at.z, x, z)) return;
            Add(row, c, big ? SEEN_BIG : SEEN_SMALL);
          });
        }
        // Its body and its reach, where it will be when he comes by.
        float body = (big ? kBigBody : kSmallReach) + hw + s.margin;
        float strike = big && (t.moving || t.viewRadius > 5.5f) ? kBigStrike + hw + s.margin : 0;
        float fatal = big ? (r.planks <= 1 ? FATAL_HIT : STRIKE) : (r.planks <= 0 ? FATAL_HIT : TOUCH_SMALL);
        float grow = std::max(body, strike);
        for (int row = 0; row < rows_; ++row) {
          ax::Vec3 m = chaseAt(t, row);
          float dz = std::fabs(RowZ(row) - m.z);
          if (dz > grow) continue;
          for (int c = 0; c < TrackView::CELLS; ++c) {
            float dx = TrackView::XOf(c) - m.x;
            float d = std::sqrt(dx * dx + dz * dz);
            if (d < body) Add(row, c, big ? HIT : fatal);
            else if (d < strike) Add(row, c, fatal);
          }
        }
        break;
      }
    }
  }
}

void RunPlanner::Plan(const TrackView& view, const Runner& runner, const Style& style) {
  rows_ = std::max(2, static_cast<int>(style.ahead / TrackView::ROW));
  z0_ = runner.z;
  const int cells = TrackView::CELLS;
  price_.assign(static_cast<size_t>(rows_ * cells), 0.0f);
  value_.assign(price_.size(), 0.0f);
  PriceRoad(view, runner);
  PriceThings(view, runner, style);

  // From the far end back: the cheapest way on from every cell.
  const int shift = std::max(1, style.shift);
  auto at = [&](int row, int c) { return static_cast<size_t>(row * cells + c); };
  for (int c = 0; c < cells; ++c) value_[at(rows_ - 1, c)] = price_[at(rows_ - 1, c)];
  for (int row = rows_ - 2; row >= 0; --row)
    for (int c = 0; c < cells; ++c) {
      float best = std::numeric_limits<float>::max();
      for (int d = -shift; d <= shift; ++d) {
        int n = c + d;
        if (n < 0 || n >= cells) continue;
        best = std::min(best, value_[at(row + 1, n)] + MOVE * static_cast<float>(std::abs(d)));
      }
      value_[at(row, c)] = price_[at(row, c)] + best;
    }

  // Forward from where he stands.
  line_.z0 = runner.z;
  line_.x0 = runner.x;
  line_.xs.assign(static_cast<size_t>(rows_), runner.x);
  int c = std::clamp(TrackView::CellOf(runner.x), 0, cells - 1);
  cost_ = value_[at(0, c)];
  for (int row = 1; row < rows_; ++row) {
    int best = c;
    float bestValue = std::numeric_limits<float>::max();
    for (int d = -shift; d <= shift; ++d) {
      int n = c + d;
      if (n < 0 || n >= cells) continue;
      // Ties go to the smaller move, then to the middle of the track.
      float v = value_[at(row, n)] + MOVE * static_cast<float>(std::abs(d)) + 1e-3f * std::fabs(TrackView::XOf(n));
      if (v < bestValue) bestValue = v, best = n;
    }
    c = best;
    line_.xs[static_cast<size_t>(row)] = TrackView::XOf(c);
  }
}

float RunPlanner::Line::XAt(float z) const {
  if (xs.empty()) return x0;
  float r = (z - z0) / TrackView::ROW;
  if (r <= 0) return xs.front();
  size_t i = static_cast<size_t>(r);
  if (i + 1 >= xs.size()) return xs.back();
  float f = r - static_cast<float>(i);
  return xs[i] + (xs[i + 1] - xs[i]) * f;
}
