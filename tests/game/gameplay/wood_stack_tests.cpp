// The runner's wood: trees add it, obstacles and monsters take it, the finish saves it.
#include <gtest/gtest.h>

#include <vector>

#include "engine/platform/haptics.h"
#include "tests/game/gameplay/runner_fixture.h"

using namespace ax;

namespace {

// Drives the runner by calling its contact handlers directly with contacts made by contactWith(),
// then checks the wood count, the plank stack and how the run ends. SetUp has to build the stage
// first, because the axe is taken from the runner. Wood comes in through the axe's trigger, and
// hits go through the runner's own handlers or Attacked(). Tests that follow a win or a loss call
// play() before the contact and then let time pass with seconds(). Counts can be read right after
// a contact, but destroyed objects are looked at only after a frame.
class WoodTest : public axtest::RunnerTest {
 protected:
  void SetUp() override {
    RunnerTest::SetUp();
    buildStage();
    axe = runner->cutTree.get();
    ASSERT_NE(axe, nullptr);
  }
  // The axe's trigger touching a tree.
  void chop() { axe->onTriggerEnter(contactWith("Wood")); }
  void chopTrees(int n) {
    for (int i = 0; i < n; ++i) chop();
  }
  CutTree* axe = nullptr;
};

// The cases sit on both sides of multiples of 25, where a plank is gained: 25 gives 1 and 26 gives
// 2. Zero and negative wood give none. 126 gives 6, so the rule itself has no upper limit; the
// limit of five belongs to the stack.
TEST(StackRule, PlanksAreTheCeilingOfWoodOverTwentyFive) {
  struct Case {
    int wood, planks;
  };
  for (Case c :
       {Case{-7, 0}, {0, 0}, {1, 1}, {5, 1}, {25, 1}, {26, 2}, {27, 2}, {50, 2}, {51, 3}, {125, 5}, {126, 6}}) {
    SCOPED_TRACE(c.wood);
    EXPECT_EQ(PlayerMovement::PlanksFor(c.wood), c.planks);
  }
}

TEST_F(WoodTest, EachTreeGivesFiveUnitsAndTheStackGrowsOnePlankAtATimeUpToFive) {
  // Planks after each of 30 trees: the first shows one, the sixth the second, and so on.
  std::vector<int> expected;
  // Adding 24 before the integer division rounds up: tree 5 gives 49 / 25 = 1, tree 6 gives 54 /
  // 25 = 2. Tree 26 would give 6 and is held at 5.
  for (int tree = 1; tree <= 30; ++tree) expected.push_back(std::min(5, (tree * 5 + 24) / 25));
  std::vector<int> stack;
  for (int tree = 1; tree <= 30; ++tree) {
    chop();
    stack.push_back(runner->currStack);
  }
  EXPECT_EQ(stack, expected);
  // Wood keeps counting after the stack is full: 150 units would call for six planks.
  EXPECT_EQ(runner->totalWood, 150);
  EXPECT_EQ(runner->currWood.size(), 5u);
  EXPECT_EQ(runner->woodParent->childCount(), 5);
  // Each plank sits 0.05 above the one below it in the anchor's space.
  for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(runner->currWood[i]->transform()->localPosition().y, 0.05f * i);
}

TEST_F(WoodTest, ACutTreeIsDestroyedAndAnythingElseTheBladeTouchesIsLeftAlone) {
  ax::Collision tree = contactWith("Wood"), rock = contactWith("Obstacle"), plain = contactWith("Untagged");
  // A Ref tests false once its object is destroyed, so it can still be asked after the frame, when
  // a raw pointer to the tree would dangle.
  Ref<GameObject> treeObj(tree.gameObject), rockObj(rock.gameObject), plainObj(plain.gameObject);
  axe->onTriggerEnter(rock);
  axe->onTriggerEnter(plain);
  EXPECT_EQ(runner->totalWood, 0);
  axe->onTriggerEnter(tree);
  world.frame(kFrame);
  EXPECT_FALSE(treeObj);
  EXPECT_TRUE(rockObj);
  EXPECT_TRUE(plainObj);
  EXPECT_EQ(runner->totalWood, 5);
}

TEST_F(WoodTest, ObstaclesTakeThreeUnitsAndAPlankOnlyWhenTheCountCallsForFewer) {
  chopTrees(6);  // 30 units, two planks
  ASSERT_EQ(runner->currStack, 2);
  ax::Collision first = contactWith("Obstacle"), second = contactWith("Obstacle");
  // The counter is static and may already hold earlier pulses, so only the difference is checked.
  uint64_t pulses = Haptics::pulseCount();
  runner->onCollisionEnter(first);
  EXPECT_EQ(runner->totalWood, 27);
  EXPECT_EQ(runner->currStack, 2) << "ceil(27 / 25) = 2: no plank goes";
  EXPECT_FALSE(first.collider->enabled()) << "one obstacle hits only once";
  EXPECT_EQ(Haptics::pulseCount(), pulses + 1);
  EXPECT_EQ(Haptics::lastPulseMs(), 100);
  // A second obstacle is needed because the first has switched its collider off. 27 - 3 = 24 needs
  // one plank, so this hit removes one.
  runner->onCollisionEnter(second);
  world.frame(kFrame);
  EXPECT_EQ(runner->totalWood, 24);
  EXPECT_EQ(runner->currStack, 1);
  EXPECT_EQ(runner->currWood.size(), 1u);
  EXPECT_EQ(alivePlanks(), 1) << "the top plank is destroyed";
}

TEST_F(WoodTest, ASmallMonsterCostsFiveUnitsAndBurstsOnContact) {
  chop();
  chop();
  // Set directly, without touching the stack: ten units and six both call for one plank. After the
  // hit, 6 - 5 = 1 still does, so the plank stays and the runner lives.
  runner->totalWood = 6;  // one plank, six units
  ax::Collision monster = contactWith("Enemy");
  Ref<GameObject> monsterObj(monster.gameObject);
  runner->onTriggerEnter(monster);
  world.frame(kFrame);
  EXPECT_FALSE(monsterObj);
  EXPECT_EQ(runner->totalWood, 1);
  EXPECT_EQ(runner->currStack, 1);
  EXPECT_FALSE(runner->isDie);
  EXPECT_EQ(Haptics::lastPulseMs(), 25);
}

TEST_F(WoodTest, LosingTheLastWoodKillsTheRunnerAndTheRunIsLostAfterThreeSeconds) {
  chop();  // 5 units
  play();
  LogCapture log;
  // Takes exactly what he has, 5 - 5 = 0, which shows that reaching zero is enough to die.
  runner->onTriggerEnter(contactWith("Enemy"));
  EXPECT_EQ(runner->totalWood, 0);
  EXPECT_TRUE(runner->isDie);
  EXPECT_TRUE(runner->dieVFX->activeSelf());
  EXPECT_EQ(runner->anim->currentState(), "Lose");
  EXPECT_TRUE(runner->rb->isKinematic);
  EXPECT_FALSE(gm->IsGameplay());
  EXPECT_EQ(gm->TempMoney(), 50);
  // The two waits bracket the delay: nothing is reported at 2.9 seconds, and the loss is there by
  // 3.1.
  seconds(2.9f);
  EXPECT_FALSE(log.contains(LogLevel::Info, "level_fail"));
  seconds(0.2f);
  EXPECT_TRUE(log.contains(LogLevel::Info, "level_fail"));
}

TEST_F(WoodTest, ADeadRunnerIgnoresFurtherHitsAndTheLossIsReportedOnce) {
  chop();
  play();
  LogCapture log;
  runner->Attacked(5);
  ASSERT_TRUE(runner->isDie);
  // A big monster standing by strikes every second; small ones and obstacles keep touching him.
  for (int i = 0; i < 6; ++i) {
    runner->Attacked(10);
    runner->onTriggerEnter(contactWith("Enemy"));
    runner->onCollisionEnter(contactWith("Obstacle"));
    runner->onTriggerEnter(contactWith("Finish"));
    // Six seconds in all, longer than the three-second delay, so a loss started again by one of
    // the early hits would show up in the log.
    seconds(1);
  }
  EXPECT_EQ(runner->totalWood, 0);
  EXPECT_FALSE(runner->isFinish);
  size_t fails = 0;
  // Adds one for each matching line, since contains() could not tell one report from two.
  for (const std::string& line : log.texts(LogLevel::Info)) fails += line.find("level_fail") != std::string::npos;
  EXPECT_EQ(fails, 1u);
  EXPECT_FALSE(log.contains(LogLevel::Info, "level_end"));
}

TEST_F(WoodTest, AFinishedRunnerIgnoresHitsAndContacts) {
  chopTrees(4);  // 20 units
  play();
  runner->onTriggerEnter(contactWith("Finish"));
  ASSERT_TRUE(runner->isFinish);
  // Read after the first finish, so a change can only come from the contacts that follow.
  int saved = gm->SavedWood();
  runner->Attacked(10);
  runner->onTriggerEnter(contactWith("Enemy"));
  runner->onCollisionEnter(contactWith("Obstacle"));
  runner->onTriggerEnter(contactWith("Finish"));
  chop();
  EXPECT_EQ(runner->totalWood, 20);
  EXPECT_FALSE(runner->isDie);
  EXPECT_EQ(gm->SavedWood(), saved) << "the finish counts once";
}

TEST_F(WoodTest, AHitWithoutWoodKillsAtOnce) {
  play();
  runner->onCollisionEnter(contactWith("Obstacle"));
  // The count is not held at zero: 0 - 3 stays -3, and he dies on anything not above zero.
  EXPECT_EQ(runner->totalWood, -3);
  EXPECT_TRUE(runner->isDie);
}

TEST_F(WoodTest, BystandersGrowTheRunnerUpToThreeInSinglePrecision) {
  ASSERT_FLOAT_EQ(runner->size, 1.5f);
  for (int i = 0; i < 30; ++i) runner->onTriggerEnter(contactWith("NPC"));
  // 1.5 plus 0.05 thirty times, each sum rounded to a float, stays just below 3.
  EXPECT_LT(runner->size, 3.0f);
  EXPECT_NEAR(runner->size, 2.9999986f, 2e-7f);
  // The 31st step would pass 3.05 and is cut to exactly 3. The 30th falls just short through
  // rounding, so the limit is first met here.
  runner->onTriggerEnter(contactWith("NPC"));
  EXPECT_EQ(runner->size, 3.0f);
  runner->onTriggerEnter(contactWith("NPC"));
  EXPECT_EQ(runner->size, 3.0f);
}

TEST_F(WoodTest, ABystanderJoinsAndTheRunnerPopsToItsNewSize) {
  ax::Collision npc = contactWith("NPC");
  runner->onTriggerEnter(npc);
  EXPECT_FALSE(npc.gameObject->activeSelf());
  EXPECT_FLOAT_EQ(runner->size, 1.55f);
  // size changes at once but the scale is animated: near 1.55 * 1.2 = 1.86 after 0.15 seconds, and
  // settled at 1.55 by 0.45.
  seconds(0.15f);
  EXPECT_NEAR(runner->transform()->localScale().x, 1.55f * 1.2f, 0.05f);
  seconds(0.3f);
  EXPECT_FLOAT_EQ(runner->transform()->localScale().x, 1.55f);
}

class FinishTest : public WoodTest, public ::testing::WithParamInterface<int> {};

// woodNeeded 70 with 50 saved: 20 carried builds the house, 19 does not.
TEST_P(FinishTest, TheFinishSavesTheWoodAndBuildsOnlyWhenEnoughIsSaved) {
  int carried = GetParam();
  bool build = 50 + carried >= 70;
  gm->SetSavedWood(50);
  gm->silhouetteHouse = world.createObject("Outline");
  gm->silhouetteHouse->transform()->setPosition({0, 0.5f, 65});
  // Set directly, as trees give five units each and could never make 19.
  runner->totalWood = carried;
  play();
  LogCapture log;
  runner->onTriggerEnter(contactWith("Finish"));
  EXPECT_TRUE(runner->isFinish);
  EXPECT_EQ(gm->SavedWood(), 50 + carried);
  EXPECT_EQ(runner->deltaPos, 0.0f);
  EXPECT_EQ(runner->anim->currentState(), "Win");
  EXPECT_TRUE(hasAll(runner->rb->constraints, RigidbodyConstraints::FreezeRotation |
                                                  RigidbodyConstraints::FreezePositionX |
                                                  RigidbodyConstraints::FreezePositionZ));
  // When the house is built, the runner and the wood anchor are already off here, yet the anchor
  // must still reach its place: its position is checked below in both cases.
  EXPECT_EQ(runner->gameObject()->activeSelf(), !build);
  EXPECT_EQ(runner->woodParent->gameObject()->activeSelf(), !build);
  seconds(2.1f);
  // The stack flies to the house's right side.
  EXPECT_TRUE(nearlyEqual(runner->woodParent->position(), {2, 0.9f, 65}, 1e-3f));
  ax::Transform* needWood = finish->transform()->find("NeedWood");
  EXPECT_EQ(needWood != nullptr, !build) << "the label over the finish shows when the house cannot be built";
  seconds(build ? 8 : 4);
  EXPECT_TRUE(log.contains(LogLevel::Info, "level_end"));
  // The level goes up either way; only a built house raises the house number.
  EXPECT_EQ(gm->CompletedHouse(), build ? 2 : 1);
  EXPECT_EQ(gm->Level(), 2);
}

INSTANTIATE_TEST_SUITE_P(Carried, FinishTest, ::testing::Values(19, 20));

}  // namespace
