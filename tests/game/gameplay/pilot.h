#pragma once
// A steering player for whole runs of the checked-in stages, shared by the run checks and the
// screenshots taken along a run.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/scene/world.h"
#include "game/gameplay/Enemy.h"

namespace axtest {

using ax::BoxCollider;
using ax::GameObject;
using ax::Input;
using ax::Transform;
using ax::Vec3;

// A player who looks a few units ahead and steers to the nearest line that stays on the
// track, clear of obstacles and out of the monsters' way. It reads the stage from its
// colliders and the monsters from where they stand now, as a person reads the screen, and
// drags the pointer like a finger.
class Pilot {
 public:
  /// A pilot who minds the monsters unless told not to.
  explicit Pilot(GameObject* stage, bool dodge = true) : stage_(stage), dodge_(dodge) {
    for (BoxCollider* c : stage->getComponentsInChildren<BoxCollider>()) {
      Transform* t = c->transform();
      Vec3 s = ax::scale(c->size, t->lossyScale()), p = t->transformPoint(c->center);
      Box b{p.x - s.x / 2, p.x + s.x / 2, p.z - s.z / 2, p.z + s.z / 2, c};
      if (t->gameObject()->compareTag("Obstacle")) hazards_.push_back(b);
      else if (t->parent() && t->parent()->gameObject()->name() == "Track") ground_.push_back(b);
    }
  }

  /// The x to aim for, standing at (x, z).
  float target(float x, float z) const {
    struct Monster {
      Vec3 at;
      bool big;
    };
    std::vector<Monster> monsters;
    if (dodge_)
      for (Enemy* e : stage_->getComponentsInChildren<Enemy>())
        if (!e->isDie) monsters.push_back({e->transform()->position(), e->canAttack});
    float best = x, bestCost = std::numeric_limits<float>::max();
    for (float cx = -5; cx <= 5.001f; cx += 0.05f) {
      float cost = std::fabs(cx - x);
      for (float dz = 0; dz <= kLook; dz += 0.5f)
        if (!onGround(cx, z + dz)) cost += 1e5f;
      for (const Box& h : hazards_) {
        if (!h.collider->enabled() || h.z1 < z - 0.5f || h.z0 > z + kLook + 3) continue;
        float gap = std::max(h.x0 - cx, cx - h.x1);
        if (gap < kMargin) cost += 1000.0f / (1.0f + std::max(0.0f, h.z0 - z));
      }
      // A small monster rushes whoever comes into its sight; a big one strikes within 3 units.
      for (const Monster& m : monsters) {
        float ahead = m.at.z - z;
        if (ahead < -1.5f || ahead > kMonsterLook) continue;
        float reach = m.big ? kBigReach : kSmallReach;
        if (std::fabs(cx - m.at.x) < reach) cost += 600.0f / (1.0f + std::max(0.0f, ahead));
      }
      if (cost < bestCost) bestCost = cost, best = cx;
    }
    return best;
  }

  /// Feeds this frame's pointer for a runner at x who should go to aim. The finger moves in the
  /// steering's reference units (1080 across the screen), so the pilot plays the same on every
  /// screen size.
  void steer(float x, float aim) {
    if (!down_) {
      px_ = kPressAt;
      Input::feedPointerDown(0, pixels(px_));
      down_ = true;
      return;
    }
    float dp = std::clamp((aim - x) * 120.0f, -35.0f, 35.0f);
    if (px_ + dp < kPressAt - kRoom || px_ + dp > kPressAt + kRoom) {
      Input::feedPointerUp(0, pixels(px_));  // out of room: lift and press again
      down_ = false;
      return;
    }
    px_ += dp;
    Input::feedPointerMove(0, pixels(px_));
  }

 private:
  struct Box {
    float x0, x1, z0, z1;
    BoxCollider* collider;
  };
  static constexpr float kPressAt = 540;  // where the finger goes down, reference units
  static constexpr float kRoom = 260;     // how far it moves either way before it lifts
  static ax::Vec2 pixels(float x) {
    float perUnit = Input::screenSize().x / 1080.0f;
    return {x * perUnit, 800 * perUnit};
  }
  static constexpr float kLook = 6;           // units ahead that must be safe
  static constexpr float kMargin = 0.5f;      // room kept from edges and obstacles
  static constexpr float kMonsterLook = 9;    // monsters are seen coming from farther away
  static constexpr float kSmallReach = 3.0f;  // sideways room from a small monster's line
  static constexpr float kBigReach = 3.1f;    // and from a big one's
  bool onGround(float x, float z) const {
    return std::any_of(ground_.begin(), ground_.end(), [&](const Box& g) {
      return z >= g.z0 && z <= g.z1 && x >= g.x0 + kMargin && x <= g.x1 - kMargin;
    });
  }
  GameObject* stage_;
  bool dodge_;
  std::vector<Box> ground_, hazards_;
  float px_ = kPressAt;
  bool down_ = false;
};

}  // namespace axtest
