// The runner on a track in a headless world: running, steering, falling, chopping.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/physics/physics_types.h"
#include "engine/scene/tween.h"
#include "tests/game/gameplay/runner_fixture.h"

using namespace ax;

namespace {

// Plays a runner in a headless world one frame at a time: a test feeds pointer events to Input,
// advances the world, then reads back his position, velocity, animation, wood or the log. Each
// test gets its own stage and a screen 540 pixels across, and most call play() once the setup is
// done, since he does not run before it. An event is fed ahead of the frame that should act on it,
// and a press gets a frame of its own before the drag that follows.
class MovementTest : public axtest::RunnerTest {
 protected:
  void SetUp() override {
    RunnerTest::SetUp();
    // At 540 across a pixel is two reference units, so a drag of 10 pixels a frame steers by 20.
    Input::feedScreenSize({540, 960});
    buildStage();
  }
  void TearDown() override {
    // Input is static and outlives the world, so a finger a test leaves down would still be
    // pressed in the next one.
    Input::reset();
    RunnerTest::TearDown();
  }
  Vec3 at() const { return runner->transform()->position(); }
  // Counts lines that hold the text, not occurrences: a line with it twice adds one.
  static size_t count(const LogCapture& log, LogLevel level, const std::string& text) {
    size_t n = 0;
    for (const std::string& l : log.texts(level)) n += l.find(text) != std::string::npos;
    return n;
  }
};

TEST_F(MovementTest, TheRunnerWaitsUntilPlayThenRunsFiveOnTheFirstFrameAndSevenAfter) {
  seconds(0.5f);
  EXPECT_NEAR(at().z, 0, 1e-3f) << "no run before play";
  gm->SetIsGameplay(true);
  world.frame(kFrame);
  EXPECT_FLOAT_EQ(runner->rb->velocity().z, 5);
  world.frame(kFrame);
  EXPECT_FLOAT_EQ(runner->rb->velocity().z, 7);
  seconds(2);
  // The two frames run above already carried him a little past zero; the tolerance takes that in.
  EXPECT_NEAR(at().z, 7 * 2, 0.3f);
  EXPECT_NEAR(at().x, 0, 1e-3f);
  EXPECT_GT(at().y, 0.5f) << "he runs on the track's surface";
  EXPECT_EQ(runner->anim->currentState(), "Run");
}

TEST_F(MovementTest, DraggingRightPushesRightAndAStillFingerPushesNothing) {
  play();
  Input::feedPointerDown(0, {270, 300});
  // The press needs its own frame: it sets the start that the first move is measured from.
  world.frame(kFrame);
  for (int i = 0; i < 10; ++i) {
    Input::feedPointerMove(0, {270.0f + 10.0f * float(i + 1), 300});
    world.frame(kFrame);
  }
  world.runFor(2 * kFrame);  // the last push acts in the next physics step
  float right = at().x;
  EXPECT_GT(right, 0.3f);
  seconds(0.3f);  // held still
  EXPECT_EQ(runner->deltaPos, 0.0f);
  EXPECT_NEAR(at().x, right, 0.01f);
  for (int i = 0; i < 10; ++i) {
    // Starts from 370, where the finger was left, so the first step is 15 pixels to 355 and not a
    // jump.
    Input::feedPointerMove(0, {370.0f - 15.0f * float(i + 1), 300});
    world.frame(kFrame);
  }
  EXPECT_LT(at().x, right - 0.3f) << "and left again";
}

TEST_F(MovementTest, TheSameShareOfTheScreenSteersTheSameOnEveryScreen) {
  // A drag to the right across a fifth of the screen's width over ten frames, and back. The
  // finger counts in reference units, 1080 across: at 1080 pixels a pixel is a unit.
  struct Case {
    float w, h;
  };
  std::vector<float> rightAt, backAt;
  // The last screen is narrower for its height than the others, so steering that depended on
  // height would show here.
  for (Case c : {Case{540, 960}, Case{1080, 1920}, Case{720, 1280}, Case{600, 1300}}) {
    SCOPED_TRACE(std::to_string(int(c.w)) + "x" + std::to_string(int(c.h)));
    // A new stage, and a new runner at the start of it, for each screen.
    world.destroy(stage);
    world.frame(kFrame);
    // The drag below never lifts its finger, so the press from the previous screen has to be
    // cleared.
    Input::reset();
    Input::feedScreenSize({c.w, c.h});
    buildStage();
    play();
    // The finger goes from 40% to 60% of the width: on 540 pixels from 216 to 324 in steps of
    // 10.8.
    float x0 = c.w * 0.4f, step = c.w * 0.02f;
    Input::feedPointerDown(0, {x0, c.h * 0.5f});
    world.frame(kFrame);
    for (int i = 1; i <= 10; ++i) {
      Input::feedPointerMove(0, {x0 + step * float(i), c.h * 0.5f});
      world.frame(kFrame);
      // The delta is the old position minus the new one, so a drag to the right is negative.
      EXPECT_NEAR(runner->deltaPos, -0.02f * 1080, 1e-3f) << "a fiftieth of the screen is 21.6 units";
    }
    world.runFor(2 * kFrame);
    rightAt.push_back(at().x);
    // Retraces the same ten positions, ending at x0.
    for (int i = 9; i >= 0; --i) {
      Input::feedPointerMove(0, {x0 + step * float(i), c.h * 0.5f});
      world.frame(kFrame);
    }
    world.runFor(2 * kFrame);
    backAt.push_back(at().x);
  }
  EXPECT_GT(rightAt[0], 0.5f);
  for (size_t i = 1; i < rightAt.size(); ++i) {
    EXPECT_NEAR(rightAt[i], rightAt[0], 1e-3f) << "screen " << i;
    EXPECT_NEAR(backAt[i], backAt[0], 1e-3f) << "screen " << i;
  }
}

TEST_F(MovementTest, At1080PixelsAcrossAPixelIsAReferenceUnit) {
  Input::feedScreenSize({1080, 1920});
  play();
  Input::feedPointerDown(0, {500, 900});
  world.frame(kFrame);
  EXPECT_FLOAT_EQ(runner->startPos, 500);
  // Right, back left, then far right: deltas of -17, 13.5 and -376.5. The last shows that a big
  // jump is not clamped.
  for (float x : {517.0f, 503.5f, 880.0f}) {
    // Read before the frame, because the frame moves startPos on to the finger.
    float before = runner->startPos;
    Input::feedPointerMove(0, {x, 900});
    world.frame(kFrame);
    EXPECT_FLOAT_EQ(runner->deltaPos, before - x) << "the force is -20 per pixel, as on a phone 1080 across";
  }
}

TEST_F(MovementTest, APressFromBeforeTheRunIsIgnoredUntilTheFingerIsLiftedAndPressedAgain) {
  // Pressed while the run has not started; the moves after play() belong to this same press and
  // must not steer.
  Input::feedPointerDown(0, {270, 300});
  world.frame(kFrame);
  play();
  for (int i = 0; i < 10; ++i) {
    Input::feedPointerMove(0, {270.0f + 10.0f * float(i + 1), 300});
    world.frame(kFrame);
  }
  EXPECT_FALSE(runner->isDrag);
  EXPECT_NEAR(at().x, 0, 1e-3f);
  Input::feedPointerUp(0, {370, 300});
  world.frame(kFrame);
  EXPECT_FLOAT_EQ(runner->rb->velocity().z, 7) << "releasing does not stop him";
  // Presses where the finger was lifted, so any sideways motion comes from the new drag alone.
  Input::feedPointerDown(0, {370, 300});
  world.frame(kFrame);
  for (int i = 0; i < 10; ++i) {
    Input::feedPointerMove(0, {370.0f + 10.0f * float(i + 1), 300});
    world.frame(kFrame);
  }
  EXPECT_TRUE(runner->isDrag);
  EXPECT_GT(at().x, 0.3f);
}

TEST_F(MovementTest, FallingOffTheTrackLosesTheRunOnceAndFreezesTheBody) {
  runner->rb->transform()->setPosition({4.5f, 0.5f, 0});  // beside the track
  LogCapture log;
  play();
  ASSERT_TRUE(world.runUntil([&] { return runner->isDie; }, 120));
  EXPECT_LT(at().y, 0.0f);
  EXPECT_EQ(runner->rb->constraints, RigidbodyConstraints::FreezeAll);
  Vec3 where = at();
  EXPECT_FLOAT_EQ(runner->fallDelay, 1.2f) << "the designer's wait";
  // Stops 0.1 s short of the wait; the 0.2 s further on ends 0.1 s past it, so the two counts
  // bracket the moment of the loss.
  seconds(runner->fallDelay - 0.1f);
  EXPECT_EQ(count(log, LogLevel::Info, "level_fail"), 0u) << "the fall and its splash are seen first";
  seconds(0.2f);
  EXPECT_TRUE(nearlyEqual(at(), where, 1e-4f)) << "frozen where he fell";
  EXPECT_EQ(count(log, LogLevel::Info, "level_fail"), 1u) << "once, after the fall's wait";
  EXPECT_EQ(gm->TempMoney(), 50);
  // It reads as a fall into the water: he goes under, with a splash where he went in.
  EXPECT_EQ(runner->anim->currentState(), "Fall");
  GameObject* splash = nullptr;
  for (Transform* t : world.roots())
    if (t->gameObject()->name() == "Splash") splash = t->gameObject();
  ASSERT_NE(splash, nullptr);
  EXPECT_NEAR(splash->transform()->position().x, where.x, 0.01f);
  EXPECT_NEAR(splash->transform()->position().z, where.z, 0.01f);
  Transform* head = runner->transform()->find("Model/Hips/Head");
  ASSERT_NE(head, nullptr);
  // The head must be below -0.3, at least 0.6 under the surface.
  EXPECT_LT(head->position().y + 0.3f, 0.0f) << "his head is well under the water, which stands at 0.3";
  EXPECT_FALSE(runner->dieVFX->activeSelf()) << "no dizzy stars in the water";
}

TEST_F(MovementTest, ATreeStopsHimHeChopsItAndRunsOn) {
  GameObject* tpl = AssetStore::loadTemplate("Prefabs/Props/Tree");
  ASSERT_NE(tpl, nullptr);
  GameObject* tree = world.instantiate(tpl, stage->transform());
  tree->transform()->setPosition({0, 0.5f, 4});
  // The reference turns empty when the tree is destroyed, which is how the wait below notices the
  // cut.
  Ref<GameObject> treeRef(tree);
  LogCapture log;
  play();
  ASSERT_TRUE(world.runUntil([&] { return runner->isChop; }, 120));
  float stoppedAt = at().z;
  EXPECT_LT(stoppedAt, 4.0f);
  ASSERT_TRUE(world.runUntil([&] { return !treeRef; }, 60)) << "the axe cuts the tree within a second";
  EXPECT_NEAR(at().z, stoppedAt, 0.05f) << "he stands while chopping";
  EXPECT_EQ(runner->totalWood, 5);
  EXPECT_EQ(runner->currStack, 1);
  // The chop's own log line, so one swing acted once.
  EXPECT_EQ(count(log, LogLevel::Warning, "CALEED"), 1u);
  EXPECT_TRUE(
      world.runUntil([&] { return !runner->isChop && runner->animState == PlayerMovement::AnimationState::Run; }, 60));
  // At 7 units a second he would cover 7; asking for 5 leaves room for getting going.
  seconds(1);
  EXPECT_GT(at().z, stoppedAt + 5) << "and runs on";
}

TEST_F(MovementTest, AnObstacleInTheWayCostsThreeUnitsOnceAndHeRunsThrough) {
  // Gives him wood to lose: 10 less 3 leaves 7, and a second charge would leave 4.
  runner->totalWood = 10;
  GameObject* rock = world.instantiate(AssetStore::loadTemplate("Prefabs/Props/Rock"), stage->transform());
  rock->transform()->setPosition({0, 0.5f, 3});
  play();
  seconds(2);
  EXPECT_EQ(runner->totalWood, 7);
  EXPECT_GT(at().z, 6.0f);
  // With its collider off, the rock can neither hold him nor charge him again.
  EXPECT_FALSE(rock->getComponent<BoxCollider>()->enabled());
}

TEST_F(MovementTest, SwitchesToIdleRunAndHitWaitForTheTimerWinAndDieDoNot) {
  ASSERT_FLOAT_EQ(runner->delay, 0.6f);
  // 1.5 is past the delay of 0.6, so the switch goes through and restarts the timer from 0.
  runner->SetState(PlayerMovement::AnimationState::Hit);  // timer starts at 1.5: at once
  EXPECT_EQ(runner->anim->currentState(), "Cut_Tree");
  EXPECT_EQ(runner->timer, 0.0f);
  world.frame(kFrame);
  runner->SetState(PlayerMovement::AnimationState::Run);
  EXPECT_EQ(runner->animState, PlayerMovement::AnimationState::Hit) << "too soon";
  // Asked for in the same moment that Run was refused, yet it takes effect.
  runner->SetState(PlayerMovement::AnimationState::Win);
  EXPECT_EQ(runner->anim->currentState(), "Win");
  EXPECT_EQ(runner->animState, PlayerMovement::AnimationState::Win);
  runner->SetState(PlayerMovement::AnimationState::Die);
  EXPECT_TRUE(runner->isDie);
  EXPECT_EQ(runner->anim->currentState(), "Lose");
}

TEST_F(MovementTest, ChopActionsDueAfterTheRunnerIsGoneDoNothing) {
  LogCapture log;
  // The swing's chop comes later, so it is still pending when the stage and the runner on it are
  // destroyed.
  runner->SetState(PlayerMovement::AnimationState::Hit);
  world.destroy(stage);
  seconds(1);
  EXPECT_EQ(count(log, LogLevel::Warning, "CALEED"), 0u);
  EXPECT_EQ(log.count(LogLevel::Error), 0u);
}

TEST_F(MovementTest, ASecondSwingRestartsTheBladeWhichHidesAfterTheLastOne) {
  CutTree* axe = runner->cutTree.get();
  Transform* blade = axe->parent.get();
  EXPECT_FALSE(blade->gameObject()->activeSelf()) << "hidden until the first swing";
  axe->StartCut();
  EXPECT_TRUE(blade->gameObject()->activeSelf());
  EXPECT_LT(angle(blade->rotation(), Quat::euler(0, -89, 0)), 0.01f);
  // Steps of 0.01 s, finer than a frame, because the checks below lie only 0.03 s apart.
  world.runFor(0.1f, 0.01f);
  axe->StartCut();
  EXPECT_LT(angle(blade->rotation(), Quat::euler(0, -89, 0)), 0.01f) << "back to the start of the swing";
  // Now 0.25 s after the first swing began and 0.15 s after the second. A swing is over within
  // 0.18 s, so a hide left from the first would already have struck.
  world.runFor(0.15f, 0.01f);
  EXPECT_TRUE(blade->gameObject()->activeSelf()) << "the first swing's end does not hide the second";
  world.runFor(0.03f, 0.01f);
  EXPECT_FALSE(blade->gameObject()->activeSelf());
  EXPECT_LT(angle(blade->rotation(), Quat::euler(0, 89, 0)), 0.01f);
}

TEST_F(MovementTest, ChangeSkinShowsOnlyTheChosenOutfitAndZeroShowsNone) {
  ASSERT_EQ(runner->skins.size(), 5u);
  for (int id = 0; id <= 5; ++id) {
    runner->ChangeSkin(id);
    // Ids count from 1: id 3 shows skins[2], and id 0 gives -1, which matches no outfit.
    for (int k = 0; k < 5; ++k) EXPECT_EQ(runner->skins[k]->activeSelf(), k == id - 1) << id << " " << k;
  }
  // A skin number no outfit belongs to (a damaged profile) shows none rather than reading past the list.
  for (int id : {-1, -6, 6, 100}) {
    // Puts an outfit on first, so the bad id has something to hide.
    runner->ChangeSkin(3);
    runner->ChangeSkin(id);
    for (int k = 0; k < 5; ++k) EXPECT_FALSE(runner->skins[k]->activeSelf()) << id << " " << k;
  }
}

}  // namespace
