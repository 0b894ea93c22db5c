// Whole runs of the checked-in stages in a headless world: a runner who never steers wins
// stage 1 and loses the stages that need steering; a simple steering player who keeps out of
// the monsters' way wins every stage, and the same player paying them no mind does not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/physics/collider.h"
#include "game/core/Layers.h"
#include "game/gameplay/Enemy.h"
#include "tests/game/gameplay/pilot.h"
#include "tests/game/gameplay/runner_fixture.h"

using namespace ax;
using axtest::Pilot;

namespace {

class StageRunTest : public axtest::RunnerTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    RunnerTest::SetUp();
    Input::feedScreenSize({540, 960});
  }
  void TearDown() override {
    Input::reset();
    RunnerTest::TearDown();
  }

  // Loads the stage of a level as the session does and starts the run.
  void start(int level) {
    gm->SetLevel(level);
    TaskHandle load = gm->startTask(gm->LoadLevel(false));
    ASSERT_TRUE(world.runUntil([&] { return !load.running(); }, 30));
    ASSERT_NE(gm->LevelController(), nullptr);
    runner = gm->LevelController()->playerMovement();
    ASSERT_NE(runner, nullptr);
    startedAt = Time::time();
    gm->SetIsGameplay(true);
  }
  bool over() const { return runner->isFinish || runner->isDie; }
  double runTime() const { return Time::time() - startedAt; }

  double startedAt = 0;
};

TEST_F(StageRunTest, ARunnerWhoNeverSteersWinsStageOne) {
  start(1);
  ASSERT_TRUE(world.runUntil([&] { return over(); }, 60 * 60));
  EXPECT_TRUE(runner->isFinish);
  EXPECT_FALSE(runner->isDie);
  EXPECT_LT(runTime(), 30.0) << "with the boot and the finish sequence, a --start-run of 40 s wins it";
  EXPECT_EQ(runner->totalWood, 40) << "the eight trees on the centre line";
  EXPECT_EQ(runner->currStack, 2);
  ASSERT_TRUE(world.runUntil([&] { return gm->Level() == 2; }, 60 * 10));
  EXPECT_EQ(gm->SavedWood(), 40);
  EXPECT_LT(runTime(), 35.0);
}

class StraightRunTest : public StageRunTest {};

TEST_P(StraightRunTest, ARunnerWhoNeverSteersLosesTheLaterStages) {
  start(GetParam());
  ASSERT_TRUE(world.runUntil([&] { return over(); }, 60 * 90));
  EXPECT_TRUE(runner->isDie);
  EXPECT_FALSE(runner->isFinish);
}

INSTANTIATE_TEST_SUITE_P(Stages, StraightRunTest, ::testing::Range(4, 21));

class SteeredRunTest : public StageRunTest {};

TEST_P(SteeredRunTest, ASteeringPlayerWinsEveryStageClearOfTheObstaclesAndPastTheMonsters) {
  start(GetParam());
  GameObject* stageRoot = gm->LevelController()->gameObject();
  Pilot pilot(stageRoot);
  auto smallMonsters = [&] {
    int n = 0;
    for (Enemy* e : stageRoot->getComponentsInChildren<Enemy>()) n += !e->canAttack;
    return n;
  };
  const int small = smallMonsters();
  for (int frame = 0; frame < 60 * 120 && !over(); ++frame) {
    Vec3 p = runner->transform()->position();
    pilot.steer(p.x, pilot.target(p.x, p.z));
    world.frame(kFrame);
  }
  EXPECT_TRUE(runner->isFinish) << "stopped at z " << runner->transform()->position().z;
  EXPECT_FALSE(runner->isDie);
  EXPECT_GT(runner->totalWood, 0);
  // Harder stages are denser, not longer: every one is run well inside the 45 seconds a
  // player of the genre gives a level, chops included.
  EXPECT_LT(runTime(), 40.0);
  int hits = 0;  // an obstacle that was hit has switched its collider off
  for (BoxCollider* c : gm->LevelController()->gameObject()->getComponentsInChildren<BoxCollider>(true))
    hits += c->gameObject()->compareTag(Layers::OBSTACLE_TAG) && !c->enabled();
  EXPECT_EQ(hits, 0);
  // The small monsters that caught him burst on him; the ones he got past are still there.
  EXPECT_GE(smallMonsters(), small - 1) << "he slipped past the small monsters but for one at most";
}

INSTANTIATE_TEST_SUITE_P(Stages, SteeredRunTest, ::testing::Range(1, 21));

// The monsters matter: the same player who pays them no mind loses where the wary one wins.
class CarelessRunTest : public StageRunTest {};

TEST_P(CarelessRunTest, APlayerWhoDoesNotDodgeTheMonstersLosesWhereTheyStandInHisWay) {
  start(GetParam());
  Pilot pilot(gm->LevelController()->gameObject(), false);
  for (int frame = 0; frame < 60 * 120 && !over(); ++frame) {
    Vec3 p = runner->transform()->position();
    pilot.steer(p.x, pilot.target(p.x, p.z));
    world.frame(kFrame);
  }
  EXPECT_TRUE(runner->isDie);
  EXPECT_FALSE(runner->isFinish);
}

INSTANTIATE_TEST_SUITE_P(Stages, CarelessRunTest, ::testing::Values(4, 8, 11));

}  // namespace
