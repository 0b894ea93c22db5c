/*
 * Checks tweens from start to end: easing, completion, killing, delay, relative targets and time
 * scale. The tests start a tween on a transform or on a getter and setter pair, let seconds() run
 * the world at 60 frames per second, and read the value back. Checks in mid-flight allow for about
 * a frame of error, while finished tweens must hit the end value exactly.
 */
#include <gtest/gtest.h>

#include "engine/core/time.h"
#include "engine/scene/tween.h"
#include "engine/scene/world.h"

using namespace ax;

namespace {
class TweenTest : public ::testing::Test {
 protected:
  World world;
  GameObject* go = world.createObject("t");
  Transform* t = go->transform();
  void seconds(float s) { world.runFor(s, 1.0f / 60); }
};
}  // namespace

TEST_F(TweenTest, CompletesAtTheEndValueAndCallsTheCompletionOnce) {
  int done = 0;
  tween::localMove(t, {10, 0, 0}, 1.0f).setEase(Ease::Linear).onComplete([&] { ++done; });
  seconds(0.5f);
  // A linear move covers 10/60, about 0.17, per frame, so the tolerance is roughly one frame.
  EXPECT_NEAR(t->localPosition().x, 5.0f, 0.2f);
  EXPECT_EQ(done, 0);
  seconds(0.6f);
  EXPECT_EQ(t->localPosition(), (Vec3{10, 0, 0}));
  EXPECT_EQ(done, 1);
  seconds(1);
  EXPECT_EQ(done, 1);
}

TEST_F(TweenTest, DefaultEaseIsOutQuad) {
  // 1 - (1 - 0.5)^2 = 0.75.
  EXPECT_FLOAT_EQ(applyEase(kDefaultEase, 0.5f), 0.75f);
  float v = 0;
  tween::to(go->id(), std::function<float()>([&] { return v; }), std::function<void(float)>([&](float x) { v = x; }),
            1.0f, 1.0f);
  seconds(0.5f);
  EXPECT_NEAR(v, 0.75f, 0.03f);
}

TEST_F(TweenTest, KillByTargetStopsWithoutCompleting) {
  int done = 0;
  tween::localMove(t, {10, 0, 0}, 1.0f).onComplete([&] { ++done; });
  tween::scale(t, {2, 2, 2}, 1.0f).onComplete([&] { ++done; });
  seconds(0.25f);
  Vec3 where = t->localPosition();
  // The move and the scale were started on the transform, whose id is not the object's.
  EXPECT_EQ(tween::kill(go->id()), 0) << "tweens of a transform belong to the transform";
  EXPECT_EQ(tween::kill(t->id()), 2);
  seconds(1);
  EXPECT_EQ(t->localPosition(), where);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(world.tweens().count(), 0u);
}

TEST_F(TweenTest, UnscaledTweensRunAtTimeScaleZeroScaledOnesWait) {
  auto* other = world.createObject("o")->transform();
  tween::localMove(t, {1, 0, 0}, 0.5f).setUnscaled();
  tween::localMove(other, {1, 0, 0}, 0.5f);
  Time::setTimeScale(0);
  seconds(1);
  EXPECT_EQ(t->localPosition().x, 1.0f);
  EXPECT_EQ(other->localPosition().x, 0.0f);
}

TEST_F(TweenTest, RelativeAddsToTheStartAndDelayHolds) {
  t->setLocalPosition({1, 2, 3});
  // The end is (1,2,3) + (0,10,0) = (1,12,3), reached 0.5 s of delay plus 0.5 s of motion after
  // the start.
  tween::localMove(t, {0, 10, 0}, 0.5f).setRelative().setDelay(0.5f);
  seconds(0.45f);
  EXPECT_EQ(t->localPosition(), (Vec3{1, 2, 3}));
  seconds(1.1f);
  EXPECT_EQ(t->localPosition(), (Vec3{1, 12, 3}));
}

TEST_F(TweenTest, ATweenOfADestroyedTargetEndsQuietly) {
  int done = 0;
  tween::localMove(t, {5, 0, 0}, 1.0f).onComplete([&] { ++done; });
  seconds(0.2f);
  world.destroy(go);
  // t is dangling by now, so only the counters are read.
  seconds(2);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(world.tweens().count(), 0u);
}

TEST_F(TweenTest, PunchSwingsAndReturnsToTheStart) {
  t->setLocalScale({1, 1, 1});
  float peak = 0;
  tween::punchScale(t, {0.5f, 0.5f, 0.5f}, 0.5f, 4, 0.5f);
  for (int i = 0; i < 40; ++i) {
    world.frame(1.0f / 60);
    peak = std::max(peak, t->localScale().x);
  }
  // The scale is 1 plus 0.5 times the curve, so these bounds say that the curve rises above 0.4
  // and never passes 1.
  EXPECT_GT(peak, 1.2f);
  EXPECT_LE(peak, 1.5f);
  EXPECT_EQ(t->localScale(), Vec3::one());
  // The swing back is softened by the elasticity.
  float most = 0, least = 0;
  for (float k = 0; k <= 1; k += 0.001f) {
    most = std::max(most, punchCurve(k, 4, 0.5f));
    least = std::min(least, punchCurve(k, 4, 0.5f));
  }
  EXPECT_LT(-least, most * 0.6f);
}

TEST_F(TweenTest, RotationTakesTheShortWay) {
  t->setLocalRotation(Quat::euler(0, 350, 0));
  tween::localRotate(t, Quat::euler(0, 10, 0), 1.0f).setEase(Ease::Linear);
  // From 350 to 10 degrees is 20 the short way, with 0 in the middle; the long way would pass 180.
  seconds(0.5f);
  EXPECT_LT(angle(t->localRotation(), Quat::identity()), 2.0f) << "halfway is 0 degrees, not 180";
}
