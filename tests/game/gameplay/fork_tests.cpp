// The forks of the checked-in stages, where the track splits into two prongs over the water:
// however hard the player flicks the runner from one prong towards the other, he ends in the
// water, and a runner who comes straight down the middle falls in rather than hanging on the
// fence between them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "game/core/Const.h"
#include "game/core/Layers.h"
#include "tests/game/gameplay/runner_fixture.h"

using namespace ax;

namespace {

struct Prong {
  float x0, x1;
};
struct Fork {
  float z0, z1;
  Prong left, right;
};

class ForkTest : public axtest::RunnerTest {
 protected:
  void TearDown() override {
    Input::reset();
    RunnerTest::TearDown();
  }
  // Builds the stage of a level as the session does, without starting the run.
  void load(int level) {
    gm->SetLevel(level);
    TaskHandle t = gm->startTask(gm->LoadLevel(false));
    ASSERT_TRUE(world.runUntil([&] { return !t.running(); }, 30));
    runner = gm->LevelController()->playerMovement();
    ASSERT_NE(runner, nullptr);
  }
  // The stretches of track made of two pieces side by side, read from the stage's colliders.
  std::vector<Fork> forks() const {
    std::vector<Fork> out;
    Transform* track = gm->LevelController()->transform()->find("Track");
    std::vector<std::pair<Prong, std::pair<float, float>>> pieces;
    for (Transform* p : track->children()) {
      auto* c = p->gameObject()->getComponent<BoxCollider>();
      Vec3 at = p->transformPoint(c->center), size = c->size;
      pieces.push_back({{at.x - size.x / 2, at.x + size.x / 2}, {at.z - size.z / 2, at.z + size.z / 2}});
    }
    for (auto& a : pieces)
      for (auto& b : pieces)
        if (a.second == b.second && a.first.x1 < b.first.x0)
          out.push_back({a.second.first, a.second.second, a.first, b.first});
    return out;
  }
  // The runner stands on a prong at (x, z), the run going, and the finger comes down.
  void standAt(float x, float z) {
    runner->transform()->setPosition({x, 0.5f, z});
    gm->SetIsGameplay(true);
    Input::feedPointerDown(0, {270, 500});
    world.frame(kFrame);
  }
};

// Flicks of the finger in eight frames, in the steering's reference units (1080 across the
// screen): across half the screen, which the forks are built for from their very start, and
// across the whole of it, which throws the runner sideways faster than the fence is thick in one
// physics step (his body is swept, so he meets it). Before the fence starts, at the fork's mouth,
// so fast a flick can carry him over the water onto the other prong: it is not checked there.
struct Flick {
  float unitsPerFrame;
  float fromForkStart;  // how far into the fork the runner stands at the least
};
constexpr int kFlickFrames = 8;
constexpr Flick kFlicks[] = {{60, 0.8f}, {120, 2.0f}};

TEST_F(ForkTest, AHardFlickFromEitherProngTowardsTheOtherEndsInTheWater) {
  int flicks = 0;
  const float perUnit = Input::screenSize().x / 1080.0f;
  for (int level = 1; level <= Const::TOTAL_LEVEL; ++level) {
    load(level);
    std::vector<Fork> all = forks();
    for (const Fork& f : all) {
      for (const Flick& flick : kFlicks) {
        for (float z = f.z0 + flick.fromForkStart; z < f.z1 - 3.5f; z += 1.5f) {
          for (int side : {-1, 1}) {
            SCOPED_TRACE("stage " + std::to_string(level) + " fork at z " + std::to_string(f.z0) + ", from z " +
                         std::to_string(z) + (side < 0 ? " on the left" : " on the right") + ", " +
                         std::to_string(int(flick.unitsPerFrame)) + " units a frame");
            load(level);
            // Nothing but the water and the fence between him and the other prong.
            for (Transform* t : gm->LevelController()->transform()->children()) {
              const std::string& n = t->gameObject()->name();
              if (n == "Trees" || n == "Obstacles" || n == "Characters") world.destroy(t->gameObject());
            }
            const Prong& from = side < 0 ? f.left : f.right;
            const Prong& to = side < 0 ? f.right : f.left;
            standAt((from.x0 + from.x1) / 2, z);
            float px = 270;
            bool reached = false;
            for (int i = 0; i < 60 * 2 && !runner->isDie; ++i) {
              if (i < kFlickFrames) {
                px -= side * flick.unitsPerFrame * perUnit;  // towards the other prong
                Input::feedPointerMove(0, {px, 500});
              } else if (i == kFlickFrames) {
                Input::feedPointerUp(0, {px, 500});
              }
              world.frame(kFrame);
              Vec3 p = runner->transform()->position();
              if (p.x > to.x0 && p.x < to.x1 && p.y > 0.4f) reached = true;
            }
            EXPECT_TRUE(runner->isDie) << "he should be in the water; he is at x " << runner->transform()->position().x
                                       << ", y " << runner->transform()->position().y;
            EXPECT_FALSE(reached) << "he landed on the other prong";
            ++flicks;
            Input::reset();
          }
        }
      }
    }
  }
  EXPECT_GT(flicks, 60) << "the later stages fork";
}

// Straight down the middle into a fork: into the water in front of the fence, not hung on it.
TEST_F(ForkTest, ARunnerWhoComesDownTheMiddleFallsInFrontOfTheFence) {
  int forksSeen = 0;
  for (int level = 1; level <= Const::TOTAL_LEVEL; ++level) {
    load(level);
    std::vector<Fork> all = forks();
    for (const Fork& f : all) {
      SCOPED_TRACE("stage " + std::to_string(level) + " fork at z " + std::to_string(f.z0));
      load(level);
      for (Transform* t : gm->LevelController()->transform()->children()) {
        const std::string& n = t->gameObject()->name();
        if (n == "Trees" || n == "Obstacles" || n == "Characters") world.destroy(t->gameObject());
      }
      runner->transform()->setPosition({0, 0.5f, f.z0 - 3});
      gm->SetIsGameplay(true);
      ASSERT_TRUE(world.runUntil([&] { return runner->isDie; }, 60 * 2))
          << "he hangs at y " << runner->transform()->position().y;
      EXPECT_LT(runner->transform()->position().z, f.z0 + 2.5f) << "he went in at the fork's mouth";
      ++forksSeen;
    }
  }
  EXPECT_GT(forksSeen, 8);
}

}  // namespace
