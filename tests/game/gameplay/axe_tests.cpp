// The axe's swing meets trees and only trees, and only the tree the runner stopped at: not a
// monster or a bystander standing by it, not the finish line, not the tree in the next lane.
#include <gtest/gtest.h>

#include <string>

#include "game/core/Layers.h"
#include "tests/game/gameplay/runner_fixture.h"

using namespace ax;

namespace {

class AxeTest : public axtest::RunnerTest {
 protected:
  void SetUp() override {
    RunnerTest::SetUp();
    buildStage(60, 80);
  }
  /// A tree of the stage at (x, z) with a chosen size instead of a drawn one.
  GameObject* tree(float x, float z, float size) {
    GameObject* t = world.instantiate(AssetStore::loadTemplate("Prefabs/Props/Tree"), stage->transform());
    t->transform()->setPosition({x, 0.5f, z});
    world.frame(kFrame);  // its start-up draws a size; this one is chosen
    t->transform()->setLocalScale({size, size, size});
    return t;
  }
};

struct BystanderCase {
  const char* tag;
};

class BladeTest : public AxeTest, public ::testing::WithParamInterface<BystanderCase> {};

TEST_P(BladeTest, ASwingAtATreeLeavesWhateverStandsBesideItAlone) {
  Ref<GameObject> cut(tree(0, 3, 0.43f));
  // A small trigger beside the tree, inside the blade's sweep but clear of the runner's body.
  GameObject* other = world.createObject(GetParam().tag);
  other->setTag(GetParam().tag);
  other->setLayer(Layers::CHARACTER);
  other->transform()->setParent(stage->transform());
  other->transform()->setPosition({0.6f, 1.0f, 2.4f});
  auto* box = other->addComponent<BoxCollider>();
  box->size = {0.12f, 0.12f, 0.12f};
  box->isTrigger = true;

  play();
  ASSERT_TRUE(world.runUntil([&] { return !cut; }, 120)) << "the tree is cut";
  seconds(0.3f);
  EXPECT_EQ(runner->totalWood, 5);
  EXPECT_FLOAT_EQ(runner->size, 1.5f) << "no bystander joined";
  EXPECT_FALSE(runner->isFinish);
  EXPECT_FALSE(runner->isDie);
  EXPECT_TRUE(other->activeSelf() && !other->pendingDestroy()) << GetParam().tag << " untouched";
}

INSTANTIATE_TEST_SUITE_P(Tags, BladeTest,
                         ::testing::Values(BystanderCase{"Enemy"}, BystanderCase{"NPC"}, BystanderCase{"Finish"}),
                         [](const auto& i) { return std::string(i.param.tag); });

struct LaneCase {
  const char* what;
  float spacing;     // between the lanes' centres
  float treeSize;    // the trees' scale (the stages draw 0.3 to 0.56)
  float runnerSize;  // he grows with every bystander
};

class NarrowLaneTest : public AxeTest, public ::testing::WithParamInterface<LaneCase> {};

TEST_P(NarrowLaneTest, OneSwingCutsTheTreeHeStoppedAtAndNotItsNeighbour) {
  const LaneCase& c = GetParam();
  runner->size = c.runnerSize;
  runner->transform()->setLocalScale({c.runnerSize, c.runnerSize, c.runnerSize});
  Ref<GameObject> ahead(tree(0, 4, c.treeSize));
  Ref<GameObject> beside(tree(c.spacing, 4, c.treeSize));
  play();
  ASSERT_TRUE(world.runUntil([&] { return !ahead; }, 150)) << "the tree in his way is cut";
  seconds(1);
  EXPECT_TRUE(beside) << "the tree in the next lane stands";
  EXPECT_EQ(runner->totalWood, 5);
  EXPECT_GT(runner->transform()->position().z, 5) << "and he ran on past it";
}

INSTANTIATE_TEST_SUITE_P(Lanes, NarrowLaneTest,
                         ::testing::Values(LaneCase{"NarrowestSmallTrees", 1.5f, 0.3f, 1.5f},
                                           LaneCase{"NarrowestBigTrees", 1.5f, 0.56f, 1.5f},
                                           LaneCase{"NarrowBigTrees", 1.6f, 0.56f, 1.5f},
                                           LaneCase{"GrownRunner", 1.5f, 0.56f, 2.0f}),
                         [](const auto& i) { return std::string(i.param.what); });

}  // namespace
