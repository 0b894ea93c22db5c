// Barrier walls from the checked-in stages on a flat track: a wall is one obstacle, whichever
// board or seam the runner meets and however hard he is dragged along it, and it comes down
// instead of being run through.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/render/particle_system.h"
#include "game/core/Layers.h"
#include "game/gameplay/BarrierWall.h"
#include "tests/game/gameplay/runner_fixture.h"

using namespace ax;

namespace {

class BarrierWallTest : public axtest::RunnerTest {
 protected:
  static constexpr float kWallZ = 8;

  // A fresh stage with a wall of a checked-in stage standing across the fixture's track (6 wide,
  // as the early stages), the runner at x.
  BarrierWall* fresh(int stage, const std::string& name, float x) {
    if (this->stage) {
      world.destroy(this->stage);
      world.frame(kFrame);
    }
    buildStage();
    BarrierWall* w = wall(stage, name);
    runner->transform()->setPosition({x, 0.5f, 0});
    runner->totalWood = 5;
    world.frame(kFrame);
    return w;
  }
  BarrierWall* wall(int stage, const std::string& name) {
    GameObject* tpl = AssetStore::loadTemplate("Prefabs/Stages/Stage" + std::to_string(stage));
    EXPECT_NE(tpl, nullptr);
    Transform* t = tpl->transform()->find("Obstacles/" + name);
    EXPECT_NE(t, nullptr);
    GameObject* w = world.instantiate(t->gameObject(), this->stage->transform());
    w->transform()->setPosition({0, 0.5f, kWallZ});
    return w->getComponent<BarrierWall>();
  }
  void TearDown() override {
    Input::reset();
    RunnerTest::TearDown();
  }
  // The wall's stretches, across the track in world x.
  static std::vector<std::pair<float, float>> stretches(BarrierWall* w) {
    std::vector<std::pair<float, float>> out;
    for (BoxCollider* c : w->gameObject()->getComponents<BoxCollider>()) {
      float x = w->transform()->transformPoint(c->center).x;
      out.push_back({x - c->size.x / 2, x + c->size.x / 2});
    }
    return out;
  }
  void checkDown(BarrierWall* w) {
    EXPECT_TRUE(w->broken());
    for (BoxCollider* c : w->gameObject()->getComponents<BoxCollider>()) EXPECT_FALSE(c->enabled());
    seconds(1.0f);
    for (Transform* board : w->transform()->children()) {
      if (board->gameObject()->getComponent<ParticleSystem>()) continue;  // its splinters and dust
      SCOPED_TRACE(board->gameObject()->name());
      EXPECT_LT(std::fabs(board->up().y), 0.2f) << "lying flat, not standing";
      Vec3 middle = board->transformPoint({0, 0.55f, 0});
      EXPECT_NEAR(middle.y, 0.5f + w->lieHeight, 0.05f) << "on the road";
      EXPECT_LE(std::fabs(middle.x), 3.0f) << "on the track";
      EXPECT_GE(middle.z, kWallZ - 0.3f) << "knocked ahead of him, not back at him";
    }
  }
};

TEST_F(BarrierWallTest, AWallIsOneObstacleWithAColliderPerStretchAndBoardsForTheLook) {
  for (int s = 1; s <= 20; ++s) {
    GameObject* tpl = AssetStore::loadTemplate("Prefabs/Stages/Stage" + std::to_string(s));
    ASSERT_NE(tpl, nullptr);
    for (Transform* o : tpl->transform()->find("Obstacles")->children()) {
      auto* w = o->gameObject()->getComponent<BarrierWall>();
      if (!w) continue;
      SCOPED_TRACE("stage " + std::to_string(s) + " " + o->gameObject()->name());
      EXPECT_TRUE(o->gameObject()->compareTag(Layers::OBSTACLE_TAG));
      EXPECT_EQ(o->gameObject()->layer(), Layers::OBSTACLE);
      auto colliders = o->gameObject()->getComponentsInChildren<Collider>(true);
      EXPECT_GE(colliders.size(), 1u);
      EXPECT_LE(colliders.size(), 2u) << "one per stretch beside the opening";
      for (Collider* c : colliders) EXPECT_EQ(c->gameObject(), o->gameObject()) << "none on the boards";
      EXPECT_GT(o->childCount(), static_cast<int>(colliders.size())) << "a stretch is several boards";
    }
  }
}

// Straight into every board and every seam between two boards, and the stretches' ends: 3 once.
TEST_F(BarrierWallTest, RunningIntoAnyBoardOrSeamCostsThreeOnceAndBringsTheWallDown) {
  BarrierWall* probe = fresh(2, "Wall_1", 0);  // an opening in the middle: a stretch at each side
  ASSERT_NE(probe, nullptr);
  std::vector<float> xs;
  for (auto [a, b] : stretches(probe)) {
    xs.push_back(a + 0.1f);
    xs.push_back(b - 0.1f);
  }
  for (Transform* board : probe->transform()->children()) {
    if (board->gameObject()->getComponent<ParticleSystem>()) continue;
    float x = board->position().x, half = board->lossyScale().x / 2;
    xs.push_back(x);
    xs.push_back(x + half);  // the seam to the next board (or the stretch's end)
  }
  for (float x : xs) {
    SCOPED_TRACE("x " + std::to_string(x));
    BarrierWall* w = fresh(2, "Wall_1", x);
    play();
    ASSERT_TRUE(world.runUntil([&] { return runner->transform()->position().z > kWallZ + 2; }, 60 * 5));
    EXPECT_EQ(runner->totalWood, 2) << "one wall, one hit";
    EXPECT_FALSE(runner->isDie);
    checkDown(w);
  }
}

// Hit at one side, then dragged hard through the opening at the other stretch while still
// level with the wall: the other stretch is already down.
TEST_F(BarrierWallTest, ADragAlongTheWallAfterTheHitIsNotChargedAgain) {
  BarrierWall* w = fresh(2, "Wall_1", 0);
  auto spans = stretches(w);
  ASSERT_EQ(spans.size(), 2u);
  w = fresh(2, "Wall_1", (spans[0].first + spans[0].second) / 2);
  play();
  ASSERT_TRUE(world.runUntil([&] { return runner->totalWood < 5; }, 60 * 5)) << "he runs into the first stretch";
  float px = 100;
  Input::feedPointerDown(0, {px, 400});
  world.frame(kFrame);
  float reached = runner->transform()->position().x;
  for (int i = 0; i < 12; ++i) {
    px += 110;  // the finger to the right pushes him right
    Input::feedPointerMove(0, {px, 400});
    world.frame(kFrame);
    if (std::fabs(runner->transform()->position().z - kWallZ) < 0.6f)
      reached = std::max(reached, runner->transform()->position().x);
  }
  Input::feedPointerUp(0, {px, 400});
  EXPECT_GT(reached, spans[1].first) << "he got across to the other stretch while level with the wall";
  world.runFor(0.5f);
  EXPECT_EQ(runner->totalWood, 2);
  checkDown(w);
}

}  // namespace
